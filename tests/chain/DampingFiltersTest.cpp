#include "QuellarRoomDSP.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>


using namespace chaintest;

// The late reverb's output is split into a high band (above the low crossover) and a low band
// (below the high crossover), each weighted by its damping amount. Everything else being equal,
// two renders differ only by the change of one band's weight times that band, so the bands and
// their weights can be measured at the reverb section's output.
namespace
{
constexpr double rate = 48000.0;

struct Damping
{
    float hiMult = 0.0f;
    float loMult = 0.0f;
};

/** The wet output of a fresh section (late reverb only) for `input`, with the noise source seeded. */
juce::AudioBuffer<float> renderLate (const juce::AudioBuffer<float>& input, Damping damping, double sampleRate = rate,
                                     float hiFreq = 6000.0f, float loFreq = 200.0f)
{
    RoomSettings room;
    room.earlyLevel = 0.0f;
    room.dampingHiMult = damping.hiMult;
    room.dampingLoMult = damping.loMult;
    room.dampingHiFreq = hiFreq;
    room.dampingLoFreq = loFreq;

    auto section = std::make_unique<QuellarRoomDSP>();
    section->setSettings (room);
    section->prepare (specFor (sampleRate, 2, input.getNumSamples()));
    juce::AudioBuffer<float> wet (2, input.getNumSamples());
    section->process (input, wet, input.getNumSamples());
    return wet;
}

/** RMS of a minus b over the second half, where the reverb has built up. */
double rmsOfDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const auto start = a.getNumSamples() / 2;
    double sum = 0.0;
    for (int i = start; i < a.getNumSamples(); ++i)
    {
        const auto d = (double) a.getSample (0, i) - b.getSample (0, i);
        sum += d * d;
    }
    return std::sqrt (sum / (a.getNumSamples() - start));
}

double gainOf (double db) { return std::pow (10.0, db / 20.0); }
} // namespace

TEST (DampingFilters, HighDampingTakesTwentyDecibelsPerUnitOffTheHighBand)
{
    const auto input = makeNoise ((int) rate / 2, 0.1f);
    const auto open = renderLate (input, { 0.0f, 0.3f });
    const auto full = rmsOfDifference (open, renderLate (input, { 1.0f, 0.3f }));
    const auto half = rmsOfDifference (open, renderLate (input, { 0.5f, 0.3f }));

    ASSERT_GT (full, 1.0e-4) << "the high band must carry signal";
    EXPECT_NEAR (full / half, (1.0 - gainOf (-20.0)) / (1.0 - gainOf (-10.0)), 1.0e-3);
}

TEST (DampingFilters, LowDampingTakesTenDecibelsPerUnitOffTheLowBand)
{
    const auto input = makeNoise ((int) rate / 2, 0.1f);
    const auto open = renderLate (input, { 0.5f, 0.0f });
    const auto full = rmsOfDifference (open, renderLate (input, { 0.5f, 1.0f }));
    const auto half = rmsOfDifference (open, renderLate (input, { 0.5f, 0.5f }));

    ASSERT_GT (full, 1.0e-4) << "the low band must carry signal";
    EXPECT_NEAR (full / half, (1.0 - gainOf (-10.0)) / (1.0 - gainOf (-5.0)), 1.0e-3);
}

struct CrossoverCase
{
    double hz;
    double minimumRatio; // of the high band to the low band at the output
    double maximumRatio;
};

void PrintTo (const CrossoverCase& c, std::ostream* os) { *os << c.hz << " Hz"; }

class DampingCrossoverTest : public testing::TestWithParam<CrossoverCase>
{
};

TEST_P (DampingCrossoverTest, TheBandsSplitAroundTheirCrossovers)
{
    // A tone comes out of the late reverb as (mostly) the same tone: the ratio of the two bands
    // at its frequency follows the first-order crossovers at 200 Hz (high band) and 6 kHz (low band).
    const auto input = makeSine (GetParam().hz, rate, (int) rate / 2, 0.1f);
    const auto open = renderLate (input, { 0.0f, 0.0f });
    const auto highBand = rmsOfDifference (open, renderLate (input, { 1.0f, 0.0f })) / (1.0 - gainOf (-20.0));
    const auto lowBand = rmsOfDifference (open, renderLate (input, { 0.0f, 1.0f })) / (1.0 - gainOf (-10.0));

    ASSERT_GT (lowBand, 1.0e-5);
    EXPECT_GE (highBand / lowBand, GetParam().minimumRatio);
    EXPECT_LE (highBand / lowBand, GetParam().maximumRatio);
}

// The first-order designs give 0.24 at 50 Hz (the high band's slope), 1.0 at 1 kHz and 3.75 at
// 15 kHz (the low band's slope); the modulated tank spreads a tone a little.
INSTANTIATE_TEST_SUITE_P (Tones, DampingCrossoverTest,
                          testing::Values (CrossoverCase { 50.0, 0.21, 0.27 }, CrossoverCase { 1000.0, 0.9, 1.1 },
                                           CrossoverCase { 15000.0, 3.4, 4.1 }),
                          [] (const auto& paramInfo) { return std::to_string ((int) paramInfo.param.hz) + "Hz"; });

TEST (DampingFilters, TopFrequenciesStayStableAtLowRates)
{
    // 20 kHz is at or above half of these rates.
    for (auto lowRate : { 22050.0, 32000.0, 8000.0 })
    {
        SCOPED_TRACE (lowRate);
        const auto input = makeNoise ((int) lowRate, 0.3f);
        const auto wet = renderLate (input, { 0.5f, 0.5f }, lowRate, 20000.0f, 1000.0f);

        EXPECT_TRUE (allFiniteAndWithin (wet, 1.2f));
        EXPECT_GT (rms (wet.getReadPointer (0, wet.getNumSamples() / 2), wet.getNumSamples() / 2), 0.01);
    }
}
