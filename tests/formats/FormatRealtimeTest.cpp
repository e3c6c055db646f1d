// Each format's build driven as a DAW drives it while every allocation and mutex lock on the audio
// thread is traced to its origin: nothing inside the bundle may allocate, and our own code may
// take no lock, from the first block a new audio thread processes.
#include "AllocationOrigin.h"
#include "FormatHost.h"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

using namespace quellar::test;

namespace
{
constexpr int blockSize = 512;

class FormatRealtimeTest : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        std::string error;
        host = openFormat (GetParam(), error);
        ASSERT_NE (host, nullptr) << error;
        ASSERT_EQ (CountedAllocations::attachToBundle (sharedObjectPath (GetParam())), "");
        host->prepare (48000.0, blockSize);
        buffer.setSize (2, blockSize);
    }

    void TearDown() override
    {
        if (host != nullptr)
            host->release();
    }

    /** One block of noise; what happened inside the plug-in's processing, by origin. */
    std::pair<AllocationCounts, AllocationCounts> processCountedBlock()
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

        CountedAllocations counted;
        host->process (buffer);
        return { counted.counts(), counted.locks() };
    }

    std::unique_ptr<FormatHost> host;
    juce::AudioBuffer<float> buffer;
    juce::Random random { 11 };
};

/** What the shipped bundle did: its wrapper's share and ours (the test host's own is its business). */
int insideTheBundle (const AllocationCounts& c) { return c.ours + c.wrapper; }
} // namespace

TEST_P (FormatRealtimeTest, AFreshAudioThreadMeetsEveryParametersFirstChangeWithoutAllocatingOrLocking)
{
    // A host may start a new audio thread at any time (a device change, a bounce): the first
    // automation the plug-in meets there is also the first use of that thread in the wrapper.
    struct Row
    {
        std::string what;
        AllocationCounts allocations, locks;
    };
    std::vector<Row> rows;
    rows.reserve (200);
    // Each parameter moves away from where it stands (read here: values are the main thread's to ask).
    std::vector<float> moves;
    for (int index = 0; index < (int) host->parameters().size(); ++index)
        moves.push_back (host->normalisedValue (index) > 0.5f ? 0.2f : 0.8f);

    std::thread audioThread ([&]
    {
        for (int block = 0; block < 100; ++block)
        {
            const auto [allocations, locks] = processCountedBlock();
            rows.push_back ({ "block " + std::to_string (block) + " with nothing moving", allocations, locks });
        }
        for (int index = 0; index < (int) moves.size(); ++index)
        {
            host->setNormalised (index, moves[(size_t) index]);
            const auto [allocations, locks] = processCountedBlock();
            rows.push_back ({ "the first change of parameter " + std::to_string (index), allocations, locks });
        }
    });
    audioThread.join();

    AllocationCounts allLocks;
    for (const auto& row : rows)
    {
        EXPECT_EQ (insideTheBundle (row.allocations), 0) << row.what << ": " << row.allocations;
        EXPECT_EQ (row.locks.ours, 0) << row.what << ": locks " << row.locks;
        allLocks += row.locks;
    }
    std::cout << formatName (GetParam()) << ": mutex locks while processing, by origin: " << allLocks << "\n";
}

INSTANTIATE_TEST_SUITE_P (Formats, FormatRealtimeTest, testing::Values (Format::vst3, Format::lv2, Format::clap),
                          [] (const testing::TestParamInfo<Format>& row) { return formatName (row.param); });
