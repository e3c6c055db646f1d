#include "ChainTestSupport.h"
#include "QuellarRoomDSP.h"

#include <gtest/gtest.h>

using namespace chaintest;

namespace
{
/** The late output's colour on both sides: each side's high band and low band, each weighted
    by its gain. */
void runBands (QuellarRoomDSP& dsp, juce::AudioBuffer<float>& buffer)
{
    using Side = juce::dsp::IIR::Filter<float> QuellarRoomDSP::StereoFilter::*;
    for (auto [channel, side] : { std::pair<int, Side> (0, &QuellarRoomDSP::StereoFilter::left),
                                  std::pair<int, Side> (1, &QuellarRoomDSP::StereoFilter::right) })
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = (dsp.lateHighBand.*side).processSample (samples[i]) * dsp.highBandGain
                         + (dsp.lateLowBand.*side).processSample (samples[i]) * dsp.lowBandGain;
    }
}

struct BandCase
{
    double hz;
    double minimumGain;
    double maximumGain;
};

void PrintTo (const BandCase& c, std::ostream* os) { *os << c.hz << " Hz"; }

class DampingBandsTest : public testing::TestWithParam<BandCase>
{
};
} // namespace

TEST_P (DampingBandsTest, DefaultAmountsWeighTheBandsAroundTheCrossovers)
{
    auto dsp = std::make_unique<QuellarRoomDSP>();
    dsp->settings.dampingLoFreq = 200.0f;
    dsp->settings.dampingHiFreq = 6000.0f;
    dsp->settings.dampingHiMult = 0.5f;
    dsp->settings.dampingLoMult = 0.25f;
    dsp->prepare (48000.0);

    EXPECT_NEAR (dsp->highBandGain, 0.316, 0.001);
    EXPECT_NEAR (dsp->lowBandGain, 0.750, 0.001);

    const auto gain = toneGain ([&] (auto& buffer) { runBands (*dsp, buffer); }, GetParam().hz, 48000.0);
    EXPECT_GE (gain, GetParam().minimumGain);
    EXPECT_LE (gain, GetParam().maximumGain);
}

// Between the crossovers both bands pass (about 0.32 + 0.75 = 1.07); below the low crossover
// mostly the low band's 0.75 remains, above the high one mostly the high band's 0.32. The
// first-order slopes overlap (the low band still leaks some 15 kHz), hence the ranges.
INSTANTIATE_TEST_SUITE_P (Tones, DampingBandsTest,
                          testing::Values (BandCase { 50.0, 0.70, 0.82 }, BandCase { 1000.0, 1.00, 1.10 },
                                           BandCase { 15000.0, 0.30, 0.45 }),
                          [] (const auto& info) { return std::to_string ((int) info.param.hz) + "Hz"; });

TEST (DampingFilters, AmountsSetTheBandWeights)
{
    auto dsp = std::make_unique<QuellarRoomDSP>();
    dsp->settings.dampingHiMult = 1.0f;
    dsp->settings.dampingLoMult = 0.0f;
    dsp->prepare (48000.0);
    EXPECT_NEAR (dsp->highBandGain, 0.1f, 1.0e-6f); // -20 dB
    EXPECT_NEAR (dsp->lowBandGain, 1.0f, 1.0e-6f);

    dsp->settings.dampingHiMult = 0.0f;
    dsp->settings.dampingLoMult = 1.0f;
    dsp->updateFilters();
    EXPECT_NEAR (dsp->highBandGain, 1.0f, 1.0e-6f);
    EXPECT_NEAR (dsp->lowBandGain, 0.316228f, 1.0e-5f); // -10 dB
}

TEST (DampingFilters, TopFrequenciesStayStableAtLowRates)
{
    // 20 kHz is at or above half of these rates.
    for (auto rate : { 22050.0, 32000.0, 8000.0 })
    {
        SCOPED_TRACE (rate);
        auto dsp = std::make_unique<QuellarRoomDSP>();
        dsp->settings.dampingHiFreq = 20000.0f;
        dsp->settings.dampingLoFreq = 1000.0f;
        dsp->prepare (rate);

        auto noise = makeNoise ((int) rate, 1.0f, 1);
        auto* samples = noise.getWritePointer (0);
        for (int i = 0; i < noise.getNumSamples(); ++i)
            samples[i] = dsp->lateInputLowPass.left.processSample (samples[i])
                         + dsp->lateHighBand.left.processSample (samples[i]) * dsp->highBandGain
                         + dsp->lateLowBand.left.processSample (samples[i]) * dsp->lowBandGain;

        EXPECT_TRUE (allFiniteAndWithin (noise, 10.0f));
        EXPECT_GT (rms (samples, noise.getNumSamples()), 0.1);
    }
}
