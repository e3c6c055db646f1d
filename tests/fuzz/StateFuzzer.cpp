// Feeds arbitrary bytes to setStateInformation, then processes one block: no crash, no
// sanitizer report, and the output stays finite whatever the blob held.
//
// One processor serves every input. Before each, it is returned to where a host's fresh instance
// would be, the way a host does it: by loading the default state and resetting. An input then
// meets the same processor whatever ran before it, so every finding replays on its own.
//
// With QUELLAR_FUZZ_WRITE_DICTIONARY=path set, it writes the blob's tokens there for libFuzzer's
// -dict and exits: the parameter IDs come from the parameter table itself.
#include "Parameters.h"
#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

// libFuzzer's entry points, as its own header declares them.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
QuellarRoomAudioProcessor* processor = nullptr;
juce::MemoryBlock defaultState;
juce::AudioBuffer<float>* inputBlock = nullptr;
juce::AudioBuffer<float>* workBlock = nullptr;

/** A dictionary line: the token in quotes; quotes, backslashes and bytes outside printable
    ASCII escaped, as libFuzzer reads them. */
std::string dictionaryEntry (const std::string& token)
{
    std::string line = "\"";
    for (auto c : token)
    {
        const auto byte = (unsigned char) c;
        if (byte < 0x20 || byte > 0x7e)
            line += juce::String::formatted ("\\x%02x", byte).toStdString();
        else if (c == '"' || c == '\\')
            line += std::string ("\\") + c;
        else
            line += c;
    }
    return line + "\"\n";
}

void writeDictionary (const char* path)
{
    std::ofstream out (path);
    for (const auto* token : { "VC2!", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<PARAMS>", "</PARAMS>", "<PARAMS/>",
                               "<PARAM", "/>", " id=\"", " value=\"", "nan", "inf", "-inf", "1e39", "-0.0",
                               " value=\"nan\"", " value=\"inf\"", " value=\"-inf\"", "\xc0\x80",
                               "\xed\xa0\x80", "\xf4\x90\x80\x80", "&amp;", "&#0;", "<!--", "-->", "<![CDATA[", "]]>" })
        out << dictionaryEntry (token);
    for (const auto& spec : quellar::parameterTable)
        out << dictionaryEntry (std::string ("id=\"") + spec.id + "\"");
}

void checkFinite (const juce::AudioBuffer<float>& block)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (channel, i)))
                std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const auto* path = std::getenv ("QUELLAR_FUZZ_WRITE_DICTIONARY"))
    {
        writeDictionary (path);
        std::exit (0);
    }

    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    processor = new QuellarRoomAudioProcessor();
    processor->getStateInformation (defaultState);
    processor->prepareToPlay (sampleRate, blockSize);

    inputBlock = new juce::AudioBuffer<float> (2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            inputBlock->setSample (channel, i, std::sin (0.05f * (float) (i + 7 * channel)));
    workBlock = new juce::AudioBuffer<float> (2, blockSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    processor->setStateInformation (defaultState.getData(), (int) defaultState.getSize());

    processor->setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0); // a room it chose may load now

    workBlock->makeCopyOf (*inputBlock, true);
    juce::MidiBuffer midi;
    processor->processBlock (*workBlock, midi);
    checkFinite (*workBlock);
    return 0;
}
