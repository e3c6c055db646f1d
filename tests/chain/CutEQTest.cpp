/*
 * Measures the cut filter in its low-pass and high-pass forms against a Butterworth formula, then
 * checks its glide, its stability at low rates and the combined pass of two cuts. The tests call
 * prepare first, since it puts either form at 20 kHz, then setCutoff where a target is wanted,
 * then process. The glide advances by the samples processed, so what a test hears depends on how
 * many have gone through. Gain measurements build a new filter each time and share no state.
 */
#include "SignalTestSupport.h"
#include "CutEQ.h"

#include <gtest/gtest.h>

using namespace chaintest;

namespace
{
/** Gain (dB) of a cut set to `cutoff` for a tone of `hz`, once its glide from 20 kHz is over. */
template <bool isHighPass>
double cutGainDb (float cutoff, double sampleRate, double hz)
{
    CutEQ<float, isHighPass> cut;
    cut.prepare (specFor (sampleRate, 2));
    cut.setCutoff (cutoff);
    return toneGainDb ([&] (auto& buffer) { cut.process (buffer); }, hz, sampleRate);
}

// The filter's form is a template argument but the test cases carry it as a run-time value, so
// this overload picks the instantiation.
double cutGainDb (bool isHighPass, float cutoff, double sampleRate, double hz)
{
    return isHighPass ? cutGainDb<true> (cutoff, sampleRate, hz) : cutGainDb<false> (cutoff, sampleRate, hz);
}

/** A second-order Butterworth made with the bilinear transform, cut-off pre-warped. */
double butterworthDb (bool isHighPass, double cutoff, double sampleRate, double hz)
{
    // Both frequencies must lie below half the rate, where the tangent goes to infinity. For a 1
    // kHz low-pass at 48 kHz and a 2 kHz tone, the warped ratio is about 2.009, r4 about 16.28 and
    // the result about -12.4 dB. At the cut-off itself r4 is 1, which gives -3.01 dB for both
    // forms.
    const auto warp = [sampleRate] (double f) { return std::tan (juce::MathConstants<double>::pi * f / sampleRate); };
    const auto r4 = std::pow (warp (hz) / warp (cutoff), 4.0);
    return 10.0 * std::log10 ((isHighPass ? r4 : 1.0) / (1.0 + r4));
}

struct CutCase
{
    const char* label;
    bool isHighPass;
    float cutoff;
    double sampleRate;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CutCase.
void PrintTo (const CutCase& c, std::ostream* os) { *os << c.label; }

class CutResponseTest : public testing::TestWithParam<CutCase>
{
};
} // namespace

TEST_P (CutResponseTest, ThreeDbDownAtCutoffAndButterworthSlopeAnOctaveBeyond)
{
    const auto& c = GetParam();
    // Beyond means into the stop band: half the cut-off for a high-pass, twice it for a low-pass.
    // A new case must keep the doubled value below half its rate, as 16 kHz is at 44.1 kHz.
    const auto octaveBeyond = c.isHighPass ? c.cutoff * 0.5 : c.cutoff * 2.0;

    EXPECT_NEAR (cutGainDb (c.isHighPass, c.cutoff, c.sampleRate, c.cutoff), -3.01, 0.1);

    const auto atOctave = cutGainDb (c.isHighPass, c.cutoff, c.sampleRate, octaveBeyond);
    // The slope depends on the rate, hence the formula instead of a fixed figure: the 8 kHz
    // low-pass at 44.1 kHz is already about 21 dB down at 16 kHz.
    EXPECT_NEAR (atOctave, butterworthDb (c.isHighPass, c.cutoff, c.sampleRate, octaveBeyond), 0.15);
    EXPECT_LT (atOctave, -12.0); // at least 12 dB per octave
}

// The labels become test names, so they must be unique and free of dots, hence 44k1.
INSTANTIATE_TEST_SUITE_P (
    Cuts, CutResponseTest,
    testing::Values (CutCase { "lowPass1kAt48k", false, 1000.0f, 48000.0 },
                     CutCase { "lowPass8kAt44k1", false, 8000.0f, 44100.0 },
                     CutCase { "lowPass5kAt96k", false, 5000.0f, 96000.0 },
                     CutCase { "highPass100At48k", true, 100.0f, 48000.0 },
                     CutCase { "highPass500At96k", true, 500.0f, 96000.0 },
                     CutCase { "highPass1kAt22k05", true, 1000.0f, 22050.0 }),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.label); });

//==============================================================================
class CutOpenPositionTest : public testing::TestWithParam<double>
{
};

TEST_P (CutOpenPositionTest, FullyOpenCutsPassAMidToneUnchanged)
{
    const auto rate = GetParam();
    EXPECT_NEAR (cutGainDb (false, 20000.0f, rate, 1000.0), 0.0, 0.1) << "low-pass at 20 kHz";
    // The high-pass glides down from 20 kHz past the tone, so it passes 1 kHz only once the glide
    // is nearly done.
    EXPECT_NEAR (cutGainDb (true, 20.0f, rate, 1000.0), 0.0, 0.1) << "high-pass at 20 Hz";
}

INSTANTIATE_TEST_SUITE_P (Rates, CutOpenPositionTest, testing::Values (22050.0, 44100.0, 48000.0, 96000.0),
                          [] (const auto& paramInfo) { return "rate" + std::to_string ((int) paramInfo.param); });

//==============================================================================
class CutGlideTest : public testing::TestWithParam<double>
{
};

TEST_P (CutGlideTest, StartsFullyOpenAndReachesItsTargetAfterTwoMilliseconds)
{
    const auto rate = GetParam();
    // Rounded down to whole samples: 44 at 22.05 kHz, 96 at 48 kHz.
    const auto rampSamples = (int) std::floor (0.002 * rate);

    // Generic because the two forms of CutEQ are unrelated types.
    const auto check = [&] (auto& cut, float target)
    {
        cut.prepare (specFor (rate, 1));
        EXPECT_FLOAT_EQ (cut.getCurrentCutoff(), 20000.0f);

        cut.setCutoff (target);
        // One sample short of the ramp, then a single sample more, pins the length exactly: 95 and
        // 1 at 48 kHz.
        juce::AudioBuffer<float> buffer (1, rampSamples - 1);
        buffer.clear();
        cut.process (buffer);
        EXPECT_TRUE (cut.isGliding()) << "one sample before the end of the glide";
        // Holds for targets below 20 kHz, which the glide approaches from above.
        EXPECT_GT (cut.getCurrentCutoff(), target);

        juce::AudioBuffer<float> last (1, 1);
        last.clear();
        cut.process (last);
        EXPECT_FALSE (cut.isGliding());
        EXPECT_EQ (cut.getCurrentCutoff(), target);
    };

    // A low cut is the high-pass form (true), a high cut the low-pass form (false).
    CutEQ<float, true> lowCut;
    check (lowCut, 200.0f);
    CutEQ<float, false> highCut;
    check (highCut, 3000.0f);
}

TEST (CutGlide, LowCutRemovesTheBassUntilItsGlideFromTwentyKilohertzIsOver)
{
    // Right after preparation the low cut sits at 20 kHz: the first samples of a bass tone are
    // nearly gone, then the filter opens down to its 50 Hz setting and lets the tone through.
    constexpr double rate = 48000.0;
    CutEQ<float, true> lowCut;
    lowCut.prepare (specFor (rate, 1));
    lowCut.setCutoff (50.0f);

    auto buffer = makeSine (200.0, rate, 4800, 0.5f, 1);
    lowCut.process (buffer);

    // 24 samples are the first 0.5 ms, a quarter of the 96-sample glide.
    EXPECT_LT (rms (buffer.getReadPointer (0), 24), 0.05);
    // Starts 50 ms in, long after the glide, and spans ten whole periods of 240 samples. Dividing
    // by 0.5, the input amplitude, turns the result into a gain.
    EXPECT_NEAR (toDb (toneAmplitude (buffer.getReadPointer (0, 2400), 2400, 200.0, rate) / 0.5), 0.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P (Rates, CutGlideTest, testing::Values (22050.0, 44100.0, 48000.0, 192000.0),
                          [] (const auto& paramInfo) { return "rate" + std::to_string ((int) paramInfo.param); });

//==============================================================================
class CutLowRateTest : public testing::TestWithParam<double>
{
};

TEST_P (CutLowRateTest, TwentyKilohertzCutsStayStableBelowFortyKilohertz)
{
    // Both cuts start at 20 kHz after every preparation, whatever the rate: at 22.05 and 32 kHz
    // that is at or above half the rate.
    const auto rate = GetParam();
    // No cut-off is set here, so the noise meets the filter at the 20 kHz that prepare leaves.
    const auto runNoise = [&] (auto& cut)
    {
        cut.prepare (specFor (rate, 2));
        auto buffer = makeNoise ((int) rate, 1.0f);
        cut.process (buffer);
        return buffer;
    };

    CutEQ<float, false> highCut;
    const auto lowPassed = runNoise (highCut);
    EXPECT_TRUE (allFiniteAndWithin (lowPassed, 4.0f));
    EXPECT_GT (rms (lowPassed.getReadPointer (1), lowPassed.getNumSamples()), 0.3); // not silenced either

    CutEQ<float, true> lowCut;
    // Only the upper bound is checked, as a high-pass set this high can leave little of the noise.
    EXPECT_TRUE (allFiniteAndWithin (runNoise (lowCut), 4.0f));

    EXPECT_NEAR (cutGainDb (false, 20000.0f, rate, 1000.0), 0.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Rates, CutLowRateTest, testing::Values (22050.0, 32000.0, 8000.0),
                          [] (const auto& paramInfo) { return "rate" + std::to_string ((int) paramInfo.param); });

TEST (CutPair, OnePassGivesTheBitsOfTwoProcessCalls)
{
    // blocks of several lengths, with the cut-offs moved now and then so that both the glide and
    // the settled single pass run
    CutEQ<float, true> lowApart, lowTogether;
    // Each pair gets the same settings at the same blocks, so a difference in bits can come only
    // from the way the two filters are run.
    CutEQ<float, false> highApart, highTogether;
    for (auto* cut : { &lowApart, &lowTogether })
        cut->prepare (specFor (48000.0, 2));
    for (auto* cut : { &highApart, &highTogether })
        cut->prepare (specFor (48000.0, 2));

    const auto input = makeNoise (48000, 0.5f, 2, 7);
    auto apart = input, together = input;
    const int lengths[] { 512, 64, 1, 300, 2048 };

    for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
    {
        // Seven shares no factor with the five lengths, so the changes fall on different ones:
        // block 0 has 512 samples, block 7 has 1, block 14 has 2048. After a change at block 7,
        // the 96-sample glide ends inside the 300 samples of block 8.
        if (block % 7 == 0)
        {
            const auto low = 50.0f + 40.0f * (float) block, high = 15000.0f - 300.0f * (float) block;
            lowApart.setCutoff (low);
            lowTogether.setCutoff (low);
            highApart.setCutoff (high);
            highTogether.setCutoff (high);
        }

        // Clips the last block to what is left: 323 samples instead of 2048.
        const int n = juce::jmin (lengths[block % 5], input.getNumSamples() - start);
        // These buffers refer to stretches of the full signals without copying, so the filters
        // write straight into apart and together.
        juce::AudioBuffer<float> a (apart.getArrayOfWritePointers(), 2, start, n);
        juce::AudioBuffer<float> t (together.getArrayOfWritePointers(), 2, start, n);
        lowApart.process (a);
        highApart.process (a);
        // Runs low cut before high cut, like the separate calls; the other order could round
        // differently.
        lowTogether.processThen (highTogether, t);
        start += n;
    }

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (std::memcmp (apart.getReadPointer (channel), together.getReadPointer (channel), sizeof (float) * (size_t) input.getNumSamples()), 0);
}
