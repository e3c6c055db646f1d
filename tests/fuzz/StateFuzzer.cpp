// Feeds arbitrary bytes to setStateInformation, then processes one block: no crash, no
// sanitizer report, and the output stays finite whatever the blob held.
//
// One processor serves every input. After an input it loaded, it is returned to where a host's
// fresh instance would be, the way a host does it: by loading the default state and resetting.
// Every input then meets the same processor whatever ran before it, so every finding replays on
// its own.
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
int inputsSinceDispatch = 0;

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

/** Where a host's fresh instance starts: the default state loaded and the audio reset. */
void returnToDefaults()
{
    processor->setStateInformation (defaultState.getData(), (int) defaultState.getSize());
    processor->reset();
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
    const auto stateBefore = processor->parameters.state;
    processor->setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));

    // A refused blob leaves the very same state tree in place and changes nothing else, so there
    // is nothing new to play and nothing to undo.
    if (processor->parameters.state != stateBefore)
    {
        workBlock->makeCopyOf (*inputBlock, true);
        juce::MidiBuffer midi;
        processor->processBlock (*workBlock, midi);
        checkFinite (*workBlock);
        returnToDefaults();
    }

    // Names the parser met stay in the framework's string pool until it next collects them; freed
    // now, an input leaves nothing behind and libFuzzer's leak check has nothing to scan for.
    juce::StringPool::getGlobalPool().garbageCollect();

    // The framework's timer keeps posting to the message queue; nothing of ours waits there (a
    // restored state never defers a room), so the queue is only drained now and then.
    if (++inputsSinceDispatch == 4096)
    {
        inputsSinceDispatch = 0;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }
    return 0;
}
