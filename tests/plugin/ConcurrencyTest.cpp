// The audio thread processes while the message thread chooses rooms, moves the cuts and
// restores states, as happens when a user works with a playing project; a room loads on one
// thread while the host saves and restores on another.
#include "ProcessorTestSupport.h"
#include "DeferredPresetLoad.h"
#include "RoomPresets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

using namespace chaintest;

namespace
{
juce::MemoryBlock stateWith (std::initializer_list<std::pair<const char*, float>> values)
{
    QuellarRoomAudioProcessor source;
    for (const auto& [id, value] : values)
        setPlain (source, id, value);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}
} // namespace

TEST (Concurrency, ProcessingStaysFiniteWhileTheMessageThreadChangesEverything)
{
    QuellarRoomAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    const juce::MemoryBlock states[] {
        stateWith ({ { "verbAlgo", 3.0f }, { "decay", 2.5f }, { "mix", 50.0f } }),
        stateWith ({ { "verbAlgo", 17.0f }, { "roomSize", 80.0f }, { "eqLoCut", 500.0f }, { "colorWarmth", 40.0f } }),
    };

    std::atomic<bool> running { true };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        auto input = makeNoise (256, 0.5f);
        juce::MidiBuffer midi;
        while (running)
        {
            juce::AudioBuffer<float> block (input);
            processor.processBlock (block, midi);
            if (! allFiniteAndWithin (block, 100.0f))
                allFinite = false;
            ++blocks;
        }
    });

    auto* room = processor.parameters.getParameter ("verbAlgo");
    juce::Random random (9);
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    int step = 0;
    while (juce::Time::getMillisecondCounter() < end)
    {
        switch (step++ % 4)
        {
            case 0:
                room->beginChangeGesture();
                room->setValueNotifyingHost (random.nextFloat());
                room->endChangeGesture();
                break;
            case 1:
                setPlain (processor, "inHiCut", 1000.0f + 19000.0f * random.nextFloat());
                setPlain (processor, "eqLoCut", 20.0f + 980.0f * random.nextFloat());
                break;
            case 2:
                room->setValueNotifyingHost (random.nextFloat()); // as a host would: loads from the message loop
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                break;
            default:
            {
                const auto& state = states[(size_t) random.nextInt (2)];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                break;
            }
        }
    }

    // The last change: a restored state, which must stand as it was saved.
    processor.setStateInformation (states[1].getData(), (int) states[1].getSize());
    EXPECT_TRUE (loadPendingRooms (processor));
    running = false;
    audio.join();

    EXPECT_TRUE (allFinite);
    EXPECT_GT (blocks, 10);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("verbAlgo")->load(), 17.0f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("roomSize")->load(), 80.0f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("eqLoCut")->load(), 500.0f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("colorWarmth")->load(), 40.0f);
}

// On Linux a host without a run loop for the plug-in saves and restores from its own thread while
// the plug-in's timer loads rooms on the plug-in's message thread. A state saved there holds
// either the restored values or the room's, each whole: never some of each.
TEST (Concurrency, ARoomLoadOnAnotherThreadNeverMixesWithARestoredOrSavedState)
{
    constexpr int loadedRoom = 0;
    QuellarRoomAudioProcessor source;
    source.loadPreset (3);
    juce::MemoryBlock restored;
    source.getStateInformation (restored);

    // The columns where the restored state and the loaded room differ tell which one a save holds.
    std::map<juce::String, std::pair<float, float>> restoredAndRoom;
    quellar::forEachPresetValue (quellar::RoomPresets[loadedRoom], [&] (const char* id, float roomValue)
    {
        const auto restoredValue = source.parameters.getRawParameterValue (id)->load();
        if (std::abs (restoredValue - roomValue) > 1.0e-3f)
            restoredAndRoom[id] = { restoredValue, roomValue };
    });
    ASSERT_GE (restoredAndRoom.size(), 5u);

    QuellarRoomAudioProcessor processor;
    std::atomic<bool> running { true };
    std::thread pluginMessageThread ([&]
    {
        while (running)
            processor.loadPreset (loadedRoom);
    });

    int mixedSaves = 0;
    const auto end = juce::Time::getMillisecondCounter() + 1000;
    while (juce::Time::getMillisecondCounter() < end && mixedSaves == 0)
    {
        processor.setStateInformation (restored.getData(), (int) restored.getSize());
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        int fromRestored = 0, fromRoom = 0;
        for (const auto& [id, values] : restoredAndRoom)
        {
            const auto value = (float) xml->getChildByAttribute ("id", id)->getDoubleAttribute ("value");
            fromRestored += std::abs (value - values.first) <= 1.0e-3f ? 1 : 0;
            fromRoom += std::abs (value - values.second) <= 1.0e-3f ? 1 : 0;
        }
        if (fromRestored != (int) restoredAndRoom.size() && fromRoom != (int) restoredAndRoom.size())
            ++mixedSaves;
    }

    running = false;
    pluginMessageThread.join();
    EXPECT_EQ (mixedSaves, 0);
}

// A room the host chose just before a state restore must not land after it: the restore cancels
// under the state lock, and a pending load is taken and carried out under the same lock.
TEST (Concurrency, ARoomRequestedBeforeARestoreNeverLoadsAfterIt)
{
    std::recursive_mutex stateLock;
    std::atomic<int> cancelledUpTo { -1 };
    std::atomic<int> lateLoads { 0 };
    DeferredPresetLoad deferredLoad (stateLock, [&] (int request)
    {
        std::this_thread::sleep_for (std::chrono::microseconds (20)); // about what a room load takes
        if (request <= cancelledUpTo)
            ++lateLoads;
    });

    std::atomic<bool> running { true };
    std::thread pluginMessageThread ([&]
    {
        while (running)
            deferredLoad.loadPending();
    });

    for (int request = 0; request < 2000; ++request)
    {
        deferredLoad.request (request);
        std::this_thread::sleep_for (std::chrono::microseconds (request % 40)); // the host's next call comes any time
        const std::lock_guard<std::recursive_mutex> restoring (stateLock);
        deferredLoad.cancel();
        cancelledUpTo = request;
    }

    running = false;
    pluginMessageThread.join();
    EXPECT_EQ (lateLoads, 0);
}
