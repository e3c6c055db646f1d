#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

using namespace chaintest;

namespace
{
constexpr double rate = 48000.0;
const int rampSamples = (int) std::floor (AirEQ<float>::rampSeconds * rate);

/** An air shelf prepared at `rate` whose amount has been set and whose glide is over. */
struct SettledAir
{
    explicit SettledAir (float percent)
    {
        air.prepare (specFor (rate, 2));
        air.setAmount (percent);
        juce::AudioBuffer<float> silence (2, rampSamples);
        silence.clear();
        air.process (silence);
    }

    double gainDb (double hz)
    {
        return toneGainDb ([this] (auto& buffer) { air.process (buffer); }, hz, rate);
    }

    AirEQ<float> air;
};
} // namespace

TEST (AirShelf, ZeroAmountIsFlat)
{
    SettledAir flat (0.0f);
    for (auto hz : { 50.0, 200.0, 1000.0, 10000.0, 15000.0, 20000.0 })
        EXPECT_NEAR (flat.gainDb (hz), 0.0, 0.01) << hz << " Hz";
}

TEST (AirShelf, FullAmountLiftsTheTopByTwelveDecibelsAndLeavesTheLowsAlone)
{
    SettledAir full (100.0f);
    const auto at15k = full.gainDb (15000.0);
    EXPECT_GT (at15k, 10.5); // close to the full boost half an octave above the corner
    EXPECT_LE (at15k, 12.0);
    EXPECT_NEAR (full.gainDb (18000.0), 12.0, 0.5);
    EXPECT_NEAR (full.gainDb (10000.0), 6.0, 0.5); // half the boost at the shelf's corner
    EXPECT_NEAR (full.gainDb (200.0), 0.0, 0.1);
}

TEST (AirShelf, BoostGlidesInOverItsRampWhateverTheBlocks)
{
    // A step per sample frame: the boost arrives after the ramp's samples, in blocks of any length.
    for (const int blockSize : { 1, 37, 1024, rampSamples })
    {
        SCOPED_TRACE (blockSize);
        AirEQ<float> air;
        air.prepare (specFor (rate, 1, blockSize));
        air.setAmount (100.0f);

        juce::AudioBuffer<float> block (1, blockSize);
        block.clear();
        int processed = 0;
        for (; processed + blockSize < rampSamples; processed += blockSize)
            air.process (block);
        EXPECT_TRUE (air.isGliding());
        EXPECT_LT (air.getCurrentBoostDb(), 12.0f);

        juce::AudioBuffer<float> rest (1, rampSamples - processed);
        rest.clear();
        air.process (rest);
        EXPECT_FALSE (air.isGliding());
        EXPECT_EQ (air.getCurrentBoostDb(), 12.0f);
    }
}

TEST (AirShelf, StaysStableAtLowRates)
{
    // The 10 kHz corner is at or above half of these rates.
    for (auto lowRate : { 8000.0, 16000.0, 22050.0 })
    {
        SCOPED_TRACE (lowRate);
        AirEQ<float> air;
        air.prepare (specFor (lowRate, 2));
        air.setAmount (100.0f);
        auto noise = makeNoise ((int) lowRate, 0.5f);
        forEachBlock (noise, 64, [&] (auto& block) { air.process (block); });
        EXPECT_TRUE (allFiniteAndWithin (noise, 10.0f));
    }
}

//==============================================================================
TEST (WarmthCurve, SaturatesSmoothlyWithOddSymmetry)
{
    using Warmth = AnalogWarmth<float>;
    const auto maxDrive = juce::Decibels::decibelsToGain (12.0f);

    EXPECT_NEAR (Warmth::saturate (1.0f, maxDrive), 0.99998f, 1.0e-5f);
    EXPECT_EQ (Warmth::saturate (0.0f, maxDrive), 0.0f);

    for (auto drive : { 1.0f, 2.0f, maxDrive })
    {
        SCOPED_TRACE (drive);
        constexpr float tiny = 1.0e-4f;
        EXPECT_NEAR (Warmth::saturate (tiny, drive) / tiny, 0.85f * drive, 1.0e-3f * drive);

        for (auto x : { 0.001f, 0.1f, 0.5f, 1.0f, 3.0f, 50.0f })
        {
            EXPECT_EQ (Warmth::saturate (-x, drive), -Warmth::saturate (x, drive));
            EXPECT_LE (Warmth::saturate (x, drive), 1.0f);
            EXPECT_GT (Warmth::saturate (x, drive), 0.0f);
        }
    }

    // Monotonic: more input never gives less output.
    auto previous = 0.0f;
    for (auto x = 0.01f; x < 2.0f; x += 0.01f)
    {
        const auto y = Warmth::saturate (x, maxDrive);
        EXPECT_GE (y, previous) << x;
        previous = y;
    }
}

namespace
{
/** A warmth stage prepared for blocks of up to 256 samples. */
struct WarmthRig
{
    WarmthRig() { warmth.prepare (specFor (rate, 2, 256)); }

    /** Feeds `buffer` in place in blocks of at most `blockSize` samples. */
    void run (juce::AudioBuffer<float>& buffer, int blockSize)
    {
        forEachBlock (buffer, blockSize, [this] (auto& block) { warmth.process (block); });
    }

    AnalogWarmth<float> warmth;
};
} // namespace

TEST (Warmth, AtOrBelowOneTenthPercentTheBufferIsLeftBitForBit)
{
    for (auto percent : { 0.0f, 0.05f, 0.1f })
    {
        SCOPED_TRACE (percent);
        WarmthRig rig;
        rig.warmth.setAmount (percent);
        const auto input = makeNoise (1024, 0.9f);
        auto buffer = input;
        rig.run (buffer, 256);
        EXPECT_EQ (maxAbsDifference (buffer, input), 0.0f);
    }
}

TEST (Warmth, JustAboveBypassAQuietToneLosesAboutOnePointFourDecibels)
{
    // Barely any drive: the curve's small-signal slope of 0.85 is what remains.
    WarmthRig rig;
    rig.warmth.setAmount (0.2f);
    const auto gain = toneGainDb ([&] (auto& buffer) { rig.run (buffer, 256); }, 1000.0, rate, 2, 0.01f);
    EXPECT_NEAR (gain, -1.39, 0.1);
}

TEST (Warmth, FullWarmthLiftsQuietSignalsAndFlattensLoudOnes)
{
    WarmthRig rig;
    rig.warmth.setAmount (100.0f);
    EXPECT_NEAR (toneGainDb ([&] (auto& buffer) { rig.run (buffer, 256); }, 1000.0, rate, 2, 0.001f), 10.6, 0.2);

    auto loud = makeSine (1000.0, rate, 4800, 1.0f);
    rig.run (loud, 256);
    EXPECT_LT (loud.getMagnitude (0, 2400), 1.1f); // overshoot of the down-sampling filter only
    EXPECT_GT (rms (loud.getReadPointer (0, 2400), 2400), 0.85); // nearly a square wave
}

TEST (Warmth, HostBlockLongerThanPreparedIsProcessedLikeShortBlocks)
{
    // Prepared for 256 samples; a host delivering 1000 at once must get every sample processed,
    // exactly as if it had sent the same audio in blocks the stage was prepared for.
    const auto warmUp = makeNoise (2048, 0.5f, 2, 7);
    const auto input = makeNoise (1000, 0.8f, 2, 8);

    WarmthRig longBlocks, shortBlocks;
    for (auto* rig : { &longBlocks, &shortBlocks })
    {
        rig->warmth.setAmount (60.0f);
        auto settle = warmUp; // the drive glide ends here, identically for both
        rig->run (settle, 256);
    }

    auto once = input;
    longBlocks.run (once, 1000);
    auto inPieces = input;
    shortBlocks.run (inPieces, 100);

    EXPECT_EQ (maxAbsDifference (once, inPieces), 0.0f);
    EXPECT_TRUE (allFiniteAndWithin (once, 4.0f)); // saturated noise overshoots once band-limited
    // The tail end of the block went through the curve too: heavy drive changes every stretch.
    for (int start = 0; start < 1000; start += 100)
    {
        juce::AudioBuffer<float> stretch (once.getArrayOfWritePointers(), 2, start, 100);
        juce::AudioBuffer<float> original (const_cast<float* const*> (input.getArrayOfReadPointers()), 2, start, 100);
        EXPECT_GT (maxAbsDifference (stretch, original), 0.05f) << "samples " << start << "..";
    }
}
