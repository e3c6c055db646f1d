// Feeds arbitrary bytes to setStateInformation, then processes one block: no crash, no
// sanitizer report, and the output stays finite whatever the blob held.
#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

// libFuzzer's entry points, as its own header declares them.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
QuellarRoomAudioProcessor* processor = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    processor = new QuellarRoomAudioProcessor();
    processor->prepareToPlay (48000.0, 128);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    processor->setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0); // a room it chose may load now

    juce::AudioBuffer<float> block (2, 128);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, std::sin (0.05f * (float) (i + 7 * channel)));

    juce::MidiBuffer midi;
    processor->processBlock (block, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (channel, i)))
                std::abort();

    return 0;
}
