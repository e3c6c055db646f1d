// Drives the built bundle as a DAW does while counting every allocation on the processing thread
// by its origin: the plug-in's own code must allocate nothing, under either framework's wrapper.
#include "AllocationOrigin.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

using namespace quellar::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class HostedRealtimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadHostedPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr) << "could not load " << bundlePath();
        ASSERT_EQ (CountedAllocations::attachToBundle (bundleSharedObjectPath()), "");
        plugin->prepareToPlay (sampleRate, blockSize);
        buffer.setSize (2, blockSize);
    }

    /** Processes blocks of noise, counting only what happens inside the plug-in's processing. */
    AllocationCounts processCountedBlocks (int count)
    {
        AllocationCounts sum;
        for (int block = 0; block < count; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

            CountedAllocations counted;
            plugin->processBlock (buffer, midi);
            sum += counted.counts();
        }
        return sum;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::Random random { 11 };
};
} // namespace

TEST_F (HostedRealtimeTest, TheCountersTellOursFromTheHostsAllocations)
{
    {
        CountedAllocations counted;
        std::vector<float> hostSide (100);
        EXPECT_EQ (counted.counts().host, 1) << counted.counts();
        EXPECT_EQ (counted.counts().ours, 0);
    }
    {
        // Saving the state goes through the wrapper into our processor, which builds the blob.
        juce::MemoryBlock state;
        CountedAllocations counted;
        plugin->getStateInformation (state);
        EXPECT_GT (counted.counts().ours, 0) << counted.counts();
    }
}

TEST_F (HostedRealtimeTest, MovingEveryParameterWhileProcessingAllocatesNothingOfOurOwn)
{
    AllocationCounts all = processCountedBlocks (4);
    EXPECT_EQ (all.ours, 0) << "first blocks after prepareToPlay";

    for (auto* parameter : plugin->getParameters())
    {
        for (auto value : { 0.9f, 0.1f, 0.45f })
        {
            parameter->setValue (value);
            const auto counts = processCountedBlocks (3);
            EXPECT_EQ (counts.ours, 0) << parameter->getName (64) << " at " << value << ": " << counts;
            all += counts;
        }
    }

    // The framework's part shows here, for the record: JUCE 7.0.5's VST3 wrapper allocates on
    // every process call; JUCE 8's does not, so there nothing may allocate at all.
    std::cout << "Allocations while processing, by origin: " << all << " (JUCE " << JUCE_MAJOR_VERSION << "."
              << JUCE_MINOR_VERSION << "." << JUCE_BUILDNUMBER << ")\n";
    if (JUCE_MAJOR_VERSION >= 8)
    {
        EXPECT_EQ (all.wrapper + all.host, 0) << all;
    }
}
