// Blocks of input no music contains, through the hosted bundle: the output stays finite and
// bounded, and the reverb goes on answering what comes after.
#include "HostedPlugin.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace quellar::test;

namespace
{
constexpr int blockSize = 512;

struct BadBlock
{
    const char* name;
    std::function<float (int)> sample; // the bad block's sample at index i
};

const BadBlock badBlocks[] {
    { "Huge", [] (int) { return 1e30f; } },
    { "LargestFloatAlternating", [] (int i) { return i % 2 == 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max(); } },
    { "HugeSpikesInMusic", [] (int i) { return i % 97 == 0 ? 1e20f : 0.3f * std::sin (0.05f * (float) i); } },
    { "Subnormal", [] (int) { return 1e-40f; } },
    { "NaN", [] (int) { return std::numeric_limits<float>::quiet_NaN(); } },
    { "Infinity", [] (int i) { return i % 2 == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity(); } },
};

class HostedBadInput : public testing::TestWithParam<BadBlock>
{
};

/** Noise blocks, then the bad one (if given), then more noise; returns the output's level over
    the last blocks, and checks every block from the bad one on for finite, bounded samples. */
double levelAfter (const BadBlock* bad)
{
    auto plugin = loadHostedPlugin (48000.0, blockSize);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << "could not load " << bundlePath();
        return 0.0;
    }
    plugin->prepareToPlay (48000.0, blockSize);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::Random random (3);
    const auto fillNoise = [&]
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (channel, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    };

    for (int b = 0; b < 4; ++b)
    {
        fillNoise();
        plugin->processBlock (block, midi);
    }

    if (bad != nullptr)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (channel, i, bad->sample (i));
        plugin->processBlock (block, midi);
        EXPECT_TRUE (chaintest::allFiniteAndWithin (block, 10.0f)) << "the bad block itself";
    }

    double level = 0.0;
    for (int b = 0; b < 16; ++b)
    {
        fillNoise();
        plugin->processBlock (block, midi);
        EXPECT_TRUE (chaintest::allFiniteAndWithin (block, 10.0f)) << "block " << b << " after";
        if (b >= 12)
            level += chaintest::rms (block.getReadPointer (0), blockSize) / 4.0;
    }
    return level;
}
} // namespace

TEST_P (HostedBadInput, OutputStaysFiniteAndTheReverbGoesOn)
{
    const auto usual = levelAfter (nullptr);
    const auto after = levelAfter (&GetParam());
    // A huge block may leave a loud tail and hold the focus ducker down for a while; what may
    // not happen is a reverb fallen silent for good.
    EXPECT_GT (after, 0.05 * usual) << "the reverb fell silent (usual level " << usual << ")";
}

INSTANTIATE_TEST_SUITE_P (Table, HostedBadInput, testing::ValuesIn (badBlocks),
                          [] (const testing::TestParamInfo<BadBlock>& paramInfo) { return std::string (paramInfo.param.name); });
