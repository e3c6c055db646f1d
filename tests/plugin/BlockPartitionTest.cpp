// The same input and the same parameter values give the same output bits, however the host
// splits the audio into blocks, from the first sample on: through tails that die away, sleep,
// and wake at the next sound.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace chaintest;

namespace
{
struct Setting
{
    const char* id;
    float value;
};

/** A move of a parameter at a sample position, as host automation lands at a block's start. */
struct Move
{
    int atSample;
    Setting setting;
};

struct PartitionCase
{
    const char* name;
    std::vector<Setting> settings;
    std::vector<Move> moves;
    double gapSeconds = 0.0; // silence in the middle of the noise, long enough for the tail to die and the chain to sleep
};

/** How a host splits the audio: fixed sizes, or seeded random sizes from 1 to 1024. */
struct Partition
{
    const char* name;
    int fixedSize; // 0: random sizes
};

const std::vector<PartitionCase> cases {
    { "DefaultRoom", {}, {} },
    { "EveryStage",
      { { "inLoCut", 80.0f }, { "inHiCut", 12000.0f }, { "eqLoCut", 150.0f }, { "eqHiCut", 9000.0f },
        { "colorAir", 60.0f }, { "colorWarmth", 40.0f }, { "focusStrength", 40.0f }, { "preDelay", 20.0f },
        { "modDepth", 60.0f }, { "modRate", 2.0f }, { "width", 40.0f }, { "mix", 50.0f } },
      {} },
    { "AutomationEverywhere",
      { { "colorWarmth", 20.0f }, { "focusStrength", 30.0f }, { "mix", 70.0f } },
      { { 3000, { "inLoCut", 300.0f } }, { 3000, { "eqHiCut", 4000.0f } }, { 6000, { "colorAir", 90.0f } },
        { 9000, { "colorWarmth", 80.0f } }, { 12000, { "modRate", 4.0f } }, { 12000, { "width", 10.0f } },
        { 15000, { "earlySend", 0.9f } }, { 15000, { "lateLvl", 0.2f } }, { 18000, { "preDelay", 90.0f } },
        { 21000, { "roomSize", 80.0f } }, { 24000, { "decay", 3.0f } } } },
    { "SleepAndWake", { { "decay", 0.2f }, { "roomSize", 10.0f }, { "colorWarmth", 30.0f }, { "focusStrength", 50.0f } },
      {}, 2.5 },
    { "MovesWhileAsleep", { { "decay", 0.2f }, { "roomSize", 10.0f } },
      { { 100000, { "modRate", 3.0f } }, { 110000, { "roomSize", 30.0f } }, { 120000, { "mix", 60.0f } } }, 2.5 },
};

const Partition partitions[] { { "1", 1 }, { "7", 7 }, { "64", 64 }, { "509", 509 }, { "512", 512 },
                               { "4096", 4096 }, { "Random", 0 } };

/** Renders `c` at `rate`, the blocks following `partition` between the moves (every move starts
    a block, as a host that automates at that sample would). */
juce::AudioBuffer<float> render (const PartitionCase& c, double rate, const Partition& partition)
{
    QuellarRoomAudioProcessor processor;
    for (const auto& setting : c.settings)
        setPlain (processor, setting.id, setting.value);
    processor.prepareToPlay (rate, 4096);

    auto audio = makeNoise ((int) (rate * (0.6 + c.gapSeconds)), 0.4f, 2, 5);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::clear (audio.getWritePointer (channel, (int) (rate * 0.3)), (int) (rate * c.gapSeconds));
    std::mt19937 random (17);
    std::uniform_int_distribution<int> randomSize (1, 1024);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples();)
    {
        int end = audio.getNumSamples();
        for (const auto& move : c.moves)
        {
            if (move.atSample == start)
                setPlain (processor, move.setting.id, move.setting.value);
            if (move.atSample > start)
                end = juce::jmin (end, move.atSample);
        }

        const auto size = partition.fixedSize > 0 ? partition.fixedSize : randomSize (random);
        const auto length = juce::jmin (size, end - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, length);
        processor.processBlock (block, midi);
        start += length;
    }
    return audio;
}

class BlockPartition : public testing::TestWithParam<std::tuple<PartitionCase, double>>
{
};
} // namespace

TEST_P (BlockPartition, EverySplitGivesTheSameBitsFromTheFirstSample)
{
    const auto& [c, rate] = GetParam();
    const auto reference = render (c, rate, { "512", 512 });

    // the tail died and was cleared before the gap's end: the chain slept there
    for (int channel = 0; channel < 2 && c.gapSeconds > 0.0; ++channel)
        EXPECT_EQ (reference.getMagnitude (channel, (int) (rate * (c.gapSeconds + 0.1)), (int) (rate * 0.2)), 0.0f);

    for (const auto& partition : partitions)
    {
        const auto output = render (c, rate, partition);
        EXPECT_EQ (firstDifferentFrame (output, reference), -1) << "blocks of " << partition.name;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, BlockPartition,
                          testing::Combine (testing::ValuesIn (cases), testing::Values (44100.0, 48000.0, 96000.0)),
                          [] (const testing::TestParamInfo<BlockPartition::ParamType>& paramInfo)
                          {
                              return std::string (std::get<0> (paramInfo.param).name) + "At"
                                     + std::to_string ((int) std::get<1> (paramInfo.param));
                          });
