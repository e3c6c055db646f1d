#include "HostedReverb.h"
#include "RoomPresets.h"

#include <cstdlib>
#include <stdexcept>

namespace
{
std::runtime_error loadError (const juce::File& bundle, const juce::String& reason)
{
    return std::runtime_error (("cannot load the plug-in '" + bundle.getFullPathName() + "': " + reason).toStdString());
}

const int roomIndex = parameterIndex (quellar::ParamID::verbAlgo);
} // namespace

HostedReverb::HostedReverb (const juce::File& bundle, double rate, int size, int numInputChannels)
    : sampleRate (rate), blockSize (size)
{
    if (! bundle.isDirectory())
        throw loadError (bundle, "no such VST3 bundle");

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());
    if (descriptions.isEmpty())
        throw loadError (bundle, "not a VST3 plug-in this tool can open");

    juce::String error;
    plugin = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    if (plugin == nullptr)
        throw loadError (bundle, error.isNotEmpty() ? error : "the plug-in refused to start");

    checkParameterNames();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (numInputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! plugin->setBusesLayout (layout))
        throw loadError (bundle, "it does not accept " + juce::String (numInputChannels) + " input channel(s)");

    // The plug-in starts its own timers on the message thread.
    runMessageLoop (50);
}

void HostedReverb::checkParameterNames() const
{
    const auto& hosted = plugin->getParameters();
    if (hosted.size() < (int) quellar::parameterTable.size())
        throw std::runtime_error ("the plug-in has " + std::to_string (hosted.size()) + " parameters, this tool knows "
                                  + std::to_string (quellar::parameterTable.size()));

    // Hosted VST3 parameters carry no string IDs: the table's order is the mapping, so it must agree.
    for (size_t i = 0; i < quellar::parameterTable.size(); ++i)
        if (hosted[(int) i]->getName (100) != quellar::parameterTable[i].name)
            throw std::runtime_error (("the plug-in's parameter " + juce::String (i) + " is '" + hosted[(int) i]->getName (100)
                                       + "', this tool expects '" + quellar::parameterTable[i].name + "'")
                                          .toStdString());
}

void HostedReverb::runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void HostedReverb::configure (int room, const std::vector<ParameterWrite>& writes)
{
    auto setPlain = [this] (int index, float plain)
    {
        const auto& spec = quellar::parameterTable[(size_t) index];
        plugin->getParameters()[index]->setValueNotifyingHost ((plain - spec.minimum) / (spec.maximum - spec.minimum));
    };

    // A room written with --set is a room choice like --preset; the last one wins.
    for (const auto& write : writes)
        if (write.hostIndex == roomIndex)
            room = (int) write.plainValue;

    if (room >= 0)
    {
        setPlain (roomIndex, (float) room);

        // The room's values arrive from the plug-in's message thread: wait until the host sees
        // its whole row, so they cannot land on top of the values written next.
        for (int waited = 0; waited < 5000 && ! showsRoom (room); waited += 20)
            runMessageLoop (20);

        // The plug-in reports the room's values from its own message thread, and the host
        // passes them back to the plug-in's controller on a timer of its own: a forward still
        // pending would land on top of the values written next. Asking for the state sends
        // every pending forward now.
        juce::MemoryBlock unused;
        plugin->getStateInformation (unused);
    }

    for (const auto& write : writes)
        if (write.hostIndex != roomIndex)
            setPlain (write.hostIndex, write.plainValue);

    // The plug-in's own asynchronous updates settle before it is prepared.
    runMessageLoop (100);
}

bool HostedReverb::showsRoom (int room) const
{
    using namespace quellar;
    auto shows = true;
    forEachPresetValue (RoomPresets[(size_t) room], [&] (const char* id, float value)
                        {
                            const auto& spec = parameterTable[(size_t) parameterIndex (id)];
                            if (std::abs (plainValue (parameterIndex (id)) - value) > 1.0e-4f * (spec.maximum - spec.minimum))
                                shows = false;
                        });
    return shows;
}

void HostedReverb::prepare()
{
    // An offline bounce, as a DAW renders.
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (sampleRate, blockSize);
}

int HostedReverb::reportedTailSamples() const
{
    return juce::roundToInt (plugin->getTailLengthSeconds() * sampleRate);
}

HostedReverb::Result HostedReverb::render (AudioInput& input, juce::int64 tailSamples, AudioOutput& output, ProgressBar& progress)
{
    const auto total = [&]() -> std::optional<juce::int64>
    {
        if (input.numFrames)
            return *input.numFrames + tailSamples;
        return {};
    };

    // Blocks fall where they would in one long buffer: full blocks, from the input while it
    // lasts and then from the tail, and a shorter one only at the very end.
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    Result result;
    auto inputEnded = false;
    auto tailLeft = tailSamples;
    for (;;)
    {
        block.clear();
        const auto fromInput = inputEnded ? 0 : input.read (block, blockSize);
        inputEnded = inputEnded || fromInput < blockSize;
        const auto fromTail = (int) juce::jmin<juce::int64> (blockSize - fromInput, tailLeft);
        tailLeft -= fromTail;

        const auto length = fromInput + fromTail;
        if (length == 0)
            break;

        juce::AudioBuffer<float> processed (block.getArrayOfWritePointers(), 2, 0, length);
        plugin->processBlock (processed, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (const auto* sample = processed.getReadPointer (channel); sample != processed.getReadPointer (channel) + length; ++sample)
            {
                const auto magnitude = std::abs (*sample);
                result.peak = juce::jmax (result.peak, magnitude);
                result.samplesOverFullScale += magnitude > 1.0f ? 1 : 0;
            }

        output.write (processed, length);
        result.framesWritten += length;
        progress.update (result.framesWritten, total());
    }

    output.finish();
    progress.finish (result.framesWritten, sampleRate);
    plugin->releaseResources();
    return result;
}

float HostedReverb::plainValue (int hostIndex) const
{
    const auto& spec = quellar::parameterTable[(size_t) hostIndex];
    return spec.minimum + plugin->getParameters()[hostIndex]->getValue() * (spec.maximum - spec.minimum);
}

juce::String HostedReverb::roomName() const
{
    return plugin->getParameters()[roomIndex]->getCurrentValueAsText();
}
