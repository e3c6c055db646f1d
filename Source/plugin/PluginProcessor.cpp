#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "Parameters.h"
#include "RoomPresets.h"
#include "StateBlob.h"

using namespace quellar;

QuellarRoomAudioProcessor::QuellarRoomAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("PARAMS"), createParameterLayout())
{
    for (size_t i = 0; i < chainBindings.size(); ++i)
        boundValues[i] = parameters.getRawParameterValue (chainBindings[i].paramId);

    // The room and the cuts notify the processor itself; the others are only read once per block.
    parameters.addParameterListener (ParamID::verbAlgo, this);
    for (const auto& cut : cutBindings)
        parameters.addParameterListener (cut.paramId, this);
    parameters.getParameter (ParamID::verbAlgo)->addListener (&roomGesture);

    currentRoom = (int) parameters.getRawParameterValue (ParamID::verbAlgo)->load();
    loadPreset (currentRoom);
    primeParameterNotifications();
}

void QuellarRoomAudioProcessor::primeParameterNotifications()
{
    // The framework's list of a parameter's listeners grows a small array the first time it
    // notifies them. A host's first automation may come on the audio thread: each parameter we
    // listen to notifies once here, with its own value (which changes nothing), so that happens
    // now and not there.
    auto notify = [this] (const char* id)
    {
        auto* parameter = parameters.getParameter (id);
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
    };
    notify (ParamID::verbAlgo);
    for (const auto& cut : cutBindings)
        notify (cut.paramId);
}

QuellarRoomAudioProcessor::~QuellarRoomAudioProcessor()
{
    parameters.getParameter (ParamID::verbAlgo)->removeListener (&roomGesture);
    parameters.removeParameterListener (ParamID::verbAlgo, this);
    for (const auto& cut : cutBindings)
        parameters.removeParameterListener (cut.paramId, this);
}

const juce::String QuellarRoomAudioProcessor::getName() const { return JucePlugin_Name; }

juce::AudioProcessorValueTreeState::ParameterLayout QuellarRoomAudioProcessor::createParameterLayout()
{
    return createParameterLayoutFromTable();
}

//==============================================================================
bool QuellarRoomAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono());
}

void QuellarRoomAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // An LV2 host learns parameter values only from the plug-in's messages, and shows its Turtle's
    // defaults until then; a fresh instance holds its first room's values instead, and a restored
    // state may leave some as they were. Reported here, every value reaches the host with the
    // first block.
    if (wrapperType == wrapperType_LV2)
        for (auto* parameter : getParameters())
            parameter->sendValueChangedMessageToListeners (parameter->getValue());

    takeCurrentCutTargets();
    chain.setSettings (currentSettings());
    chain.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), (juce::uint32) getTotalNumOutputChannels() });
}

void QuellarRoomAudioProcessor::reset()
{
    // The same start as prepareToPlay's, so a bounce after a host's reset repeats the first.
    takeCurrentCutTargets();
    chain.setSettings (currentSettings());
    chain.reset();
}

void QuellarRoomAudioProcessor::takeCurrentCutTargets()
{
    // Each cut starts fully open and glides to its parameter's value.
    for (const auto& cut : cutBindings)
        cutTargets[(size_t) cut.slot] = parameters.getRawParameterValue (cut.paramId)->load();
}

void QuellarRoomAudioProcessor::releaseResources() {}

void QuellarRoomAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    applyPendingChanges();
    chain.setSettings (currentSettings());
    chain.process (buffer);
}

void QuellarRoomAudioProcessor::applyPendingChanges()
{
    handOver.applyPending ([this] (ChainHandOver::CutSlot slot, float hz) { cutTargets[(size_t) slot] = hz; },
                           [this] { chain.restartReverb(); });
}

ChainSettings QuellarRoomAudioProcessor::currentSettings() const
{
    ChainSettings settings;
    for (size_t i = 0; i < chainBindings.size(); ++i)
        settings.*(chainBindings[i].field) = boundValues[i]->load();
    for (const auto& cut : cutBindings)
        settings.*(cut.field) = cutTargets[(size_t) cut.slot];
    return settings;
}

double QuellarRoomAudioProcessor::getTailLengthSeconds() const
{
    return SignalChain::tailSeconds (currentSettings());
}

bool QuellarRoomAudioProcessor::acceptsMidi() const { return false; }
bool QuellarRoomAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* QuellarRoomAudioProcessor::createEditor() { return new QuellarRoomAudioProcessorEditor (*this, parameters); }
bool QuellarRoomAudioProcessor::hasEditor() const { return true; }

//==============================================================================
// One stub program: the wrapper always publishes a program list, and hosts reject a nameless one.
int QuellarRoomAudioProcessor::getNumPrograms() { return 1; }
int QuellarRoomAudioProcessor::getCurrentProgram() { return 0; }
void QuellarRoomAudioProcessor::setCurrentProgram (int) {}
const juce::String QuellarRoomAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void QuellarRoomAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void QuellarRoomAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const std::lock_guard<std::recursive_mutex> lock (wholeStateLock);
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void QuellarRoomAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = readStateXml (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml (*xml);

    // "nan" or "inf" would pass through the parameter's clamp and silence the output for good:
    // a value that is not a finite number reads as missing, so its parameter takes its default.
    keepReadableValues (state);

    // The restored values are the whole state: a room change among them must not load its preset over them.
    const std::lock_guard<std::recursive_mutex> lock (wholeStateLock);
    restoringState = true;
    parameters.replaceState (state);
    restoringState = false;
    deferredPresetLoad.cancel();
}

//==============================================================================
void QuellarRoomAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParamID::verbAlgo)
    {
        roomChanged ((int) newValue);
        return;
    }

    for (const auto& cut : cutBindings)
        if (parameterID == cut.paramId)
            handOver.requestCutFrequency (cut.slot, newValue);
}

void QuellarRoomAudioProcessor::roomChanged (int index)
{
    // The framework also reports the first write of an unchanged value.
    if (currentRoom.exchange (index) == index)
        return;

    if (restoringState)
    {
        handOver.requestReverbRestart();
        return;
    }

    // The editor's own choice loads at once; a host's choice loads from the message thread,
    // where the preset's parameter changes reach the host. The state lock is only tried here:
    // this runs inside the room parameter's notification, whose lock a save or restore on
    // another thread takes while it holds the state lock, so waiting could deadlock. Busy, the
    // choice loads from the message thread like a host's (or a restore drops it).
    if (roomGesture.active && juce::MessageManager::existsAndIsCurrentThread())
    {
        const std::unique_lock<std::recursive_mutex> lock (wholeStateLock, std::try_to_lock);
        if (lock.owns_lock())
        {
            loadPreset (index);
            return;
        }
    }
    deferredPresetLoad.request (index);
}

void QuellarRoomAudioProcessor::setParameterPlain (const char* id, float plainValue)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void QuellarRoomAudioProcessor::loadPreset (int index)
{
    const std::lock_guard<std::recursive_mutex> lock (wholeStateLock);

    // Even a rejected index cuts the running tail.
    handOver.requestReverbRestart();

    if (index < 0 || index >= (int) RoomPresets.size())
        return;

    const auto& preset = RoomPresets[(size_t) index];
    forEachPresetValue (preset, [this] (const char* id, float value) { setParameterPlain (id, value); });

    // Listeners only hear values that changed: unchanged cuts still get their targets.
    forEachPresetValue (preset, [this] (const char* id, float value)
                        {
                            for (const auto& cut : cutBindings)
                                if (juce::StringRef (id) == juce::StringRef (cut.paramId))
                                    handOver.requestCutFrequency (cut.slot, value);
                        });

    // Push every reverb setting again at the next block, even where the values came out unchanged.
    handOver.requestReverbRestart();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuellarRoomAudioProcessor();
}
