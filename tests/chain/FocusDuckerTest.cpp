#include "SignalTestSupport.h"
#include "FocusDucker.h"

#include <gtest/gtest.h>

using namespace chaintest;

namespace
{
struct CurvePoint
{
    float overDb;
    float reductionDb;
};

void PrintTo (const CurvePoint& p, std::ostream* os) { *os << p.overDb << " dB over"; }

class FocusCurveTest : public testing::TestWithParam<CurvePoint>
{
};
} // namespace

TEST_P (FocusCurveTest, ReductionAtRatioFour)
{
    EXPECT_NEAR (FocusDucker::reductionDb (GetParam().overDb, 4.0f), GetParam().reductionDb, 1.0e-3f);
}

// A soft knee below 6 dB of overshoot, then three quarters of every further decibel.
INSTANTIATE_TEST_SUITE_P (Curve, FocusCurveTest,
                          testing::Values (CurvePoint { 0.0f, 0.0f }, CurvePoint { 2.0f, 0.125f },
                                           CurvePoint { 4.0f, 0.5f }, CurvePoint { 5.999f, 1.12463f },
                                           CurvePoint { 6.0f, 2.25f }, CurvePoint { 10.0f, 5.25f },
                                           CurvePoint { 20.0f, 12.75f }),
                          [] (const auto& paramInfo)
                          {
                              return "over" + juce::String (paramInfo.param.overDb, 3).replaceCharacter ('.', '_').toStdString();
                          });

//==============================================================================
namespace
{
/** A ducker fed block after block; the wet signal is a steady 1, so every wet sample out is
    the gain applied to it. */
struct DuckerRig
{
    explicit DuckerRig (double sampleRate = 48000.0) : rate (sampleRate) { ducker.prepare (specFor (rate, 2)); }

    /** Runs `numSamples` of `dry` (filled per sample by `drySample`) and returns the wet output. */
    template <typename DrySample>
    juce::AudioBuffer<float> run (int numSamples, float strength, float recoveryMs, DrySample drySample)
    {
        juce::AudioBuffer<float> dry (2, numSamples), wet (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
            for (int channel = 0; channel < 2; ++channel)
                dry.setSample (channel, i, drySample (position + i));
        position += numSamples;

        wet.clear();
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (wet.getWritePointer (channel), 1.0f, numSamples);

        for (int start = 0; start < numSamples; start += 512)
        {
            const auto length = juce::jmin (512, numSamples - start);
            const juce::AudioBuffer<float> dryBlock (dry.getArrayOfWritePointers(), 2, start, length);
            juce::AudioBuffer<float> wetBlock (wet.getArrayOfWritePointers(), 2, start, length);
            ducker.setAmount (strength, recoveryMs);
            ducker.process (dryBlock, wetBlock);
        }
        return wet;
    }

    double rate;
    FocusDucker ducker;
    int position = 0;
};

float lastWet (const juce::AudioBuffer<float>& wet) { return wet.getSample (0, wet.getNumSamples() - 1); }
} // namespace

TEST (FocusDucker, ZeroStrengthLeavesNormalMaterialUntouched)
{
    DuckerRig rig;
    const auto noise = makeNoise (48000, 1.0f, 1);
    const auto wet = rig.run (48000, 0.0f, 150.0f, [&] (int i) { return noise.getSample (0, i); });
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (wet.findMinMax (channel, 0, wet.getNumSamples()), juce::Range<float> (1.0f, 1.0f));
}

namespace
{
struct SteadyInputCase
{
    const char* label;
    double sampleRate;
    bool square; // a square wave of the same level has the same envelope as DC
};

void PrintTo (const SteadyInputCase& c, std::ostream* os) { *os << c.label; }

class FocusSteadyTest : public testing::TestWithParam<SteadyInputCase>
{
};
} // namespace

TEST_P (FocusSteadyTest, FullStrengthAtMinusTwentyDecibelsSettlesTwentySevenPointSevenFiveDown)
{
    // Threshold -60 dBFS, input at -20 dBFS: 40 dB over, 0.75 x (40 - 3) dB of reduction.
    const auto& c = GetParam();
    DuckerRig rig (c.sampleRate);
    const auto halfPeriod = (int) (c.sampleRate / 200.0);
    const auto wet = rig.run ((int) (c.sampleRate / 2), 100.0f, 150.0f, [&] (int i)
                              { return c.square && (i / halfPeriod) % 2 == 1 ? -0.1f : 0.1f; });

    EXPECT_NEAR (toDb (lastWet (wet)), -27.75, 0.1);
    EXPECT_EQ (wet.getSample (1, wet.getNumSamples() - 1), lastWet (wet)); // one gain for both channels
}

INSTANTIATE_TEST_SUITE_P (Inputs, FocusSteadyTest,
                          testing::Values (SteadyInputCase { "dcAt44k1", 44100.0, false },
                                           SteadyInputCase { "dcAt96k", 96000.0, false },
                                           SteadyInputCase { "squareAt48k", 48000.0, true }),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.label); });

TEST (FocusDucker, ASourceOnOneSideDucksBothSidesAlike)
{
    // The loudest channel drives one gain: a hard-panned source pulls both reverb sides down.
    for (int loudSide = 0; loudSide < 2; ++loudSide)
    {
        SCOPED_TRACE (loudSide == 0 ? "source on the left" : "source on the right");
        FocusDucker ducker;
        ducker.prepare (specFor (48000.0, 2));
        juce::AudioBuffer<float> dry (2, 24000), wet (2, 24000);
        dry.clear();
        juce::FloatVectorOperations::fill (dry.getWritePointer (loudSide), 0.1f, 24000);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (wet.getWritePointer (channel), 1.0f, 24000);

        ducker.setAmount (100.0f, 150.0f);
        ducker.process (dry, wet);

        EXPECT_NEAR (toDb (wet.getSample (0, 23999)), -27.75, 0.1);
        EXPECT_EQ (wet.getSample (1, 23999), wet.getSample (0, 23999));
    }
}

TEST (FocusDucker, LouderInputDucksDeeper)
{
    auto settledGain = [] (float level)
    {
        DuckerRig rig;
        return lastWet (rig.run (24000, 50.0f, 150.0f, [level] (int) { return level; }));
    };
    const auto quiet = settledGain (0.01f), medium = settledGain (0.1f), loud = settledGain (0.9f);
    EXPECT_GT (quiet, medium);
    EXPECT_GT (medium, loud);
    EXPECT_GT (loud, 0.0f);
}

TEST (FocusDucker, GainRecoversWhenTheInputStopsAndLongerRecoveryIsSlower)
{
    // Ducked deep by a loud input, then ten seconds of silence: the gain applied to the wet
    // signal over that silence, for a short and a long recovery time.
    const auto recovery = [] (float recoveryMs)
    {
        DuckerRig rig;
        rig.run (24000, 100.0f, recoveryMs, [] (int) { return 0.5f; });
        return rig.run (480000, 100.0f, recoveryMs, [] (int) { return 0.0f; });
    };
    const auto fast = recovery (50.0f), slow = recovery (1000.0f);
    const auto at = [] (const juce::AudioBuffer<float>& wet, double seconds)
    {
        return wet.getSample (0, (int) (seconds * 48000.0) - 1);
    };

    for (auto seconds : { 0.1, 0.2, 0.5, 1.0, 3.0 })
    {
        SCOPED_TRACE (juce::String (seconds) + " s after the input stopped");
        EXPECT_GE (at (fast, seconds), at (slow, seconds));
        EXPECT_GE (at (fast, seconds * 2), at (fast, seconds)) << "the gain only rises";
        EXPECT_GE (at (slow, seconds * 2), at (slow, seconds)) << "the gain only rises";
    }
    EXPECT_GT (at (fast, 0.2), 5.0f * at (slow, 0.2));
    EXPECT_LT (at (slow, 3.0), 0.5f);   // still holding down after three seconds
    EXPECT_GT (at (fast, 1.0), 0.999f); // while the short recovery is back at unity after one
    EXPECT_GT (at (slow, 10.0), 0.999f);
}

TEST (FocusDucker, DuckingAttacksWithinAFewMilliseconds)
{
    DuckerRig rig;
    const auto wet = rig.run (960, 100.0f, 150.0f, [] (int) { return 0.5f; });
    EXPECT_LT (lastWet (wet), 0.1f); // 20 ms after a loud onset the reverb is well down
}
