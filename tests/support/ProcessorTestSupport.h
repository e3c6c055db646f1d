#pragma once

#include "MessageLoop.h"
#include "PluginProcessor.h"
#include "SignalTestSupport.h"

#include <initializer_list>
#include <iterator>

/** Drivers of the whole processor, as a host or the editor drives it. */
namespace chaintest
{
/** Sets a parameter's plain value the way a host or the editor does. */
/** Runs the message loop until no room chosen by a host waits to be loaded. */
inline bool loadPendingRooms (const QuellarRoomAudioProcessor& processor)
{
    return quellar::test::pumpMessagesUntil ([&processor] { return ! processor.isRoomLoadPending(); });
}

inline void setPlain (QuellarRoomAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** Runs `buffer` through the processor in place, in consecutive host blocks whose lengths
    follow `blockSizes`, the last size repeating (the final block may be shorter). */
inline void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                             std::initializer_list<int> blockSizes)
{
    juce::MidiBuffer midi;
    auto size = blockSizes.begin();
    for (int start = 0; start < buffer.getNumSamples();)
    {
        const auto length = juce::jmin (*size, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (block, midi);
        start += length;
        if (std::next (size) != blockSizes.end())
            ++size;
    }
}

inline void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    processInBlocks (processor, buffer, { blockSize });
}
} // namespace chaintest
