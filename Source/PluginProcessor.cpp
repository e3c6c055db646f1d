#include "PluginProcessor.h"
#include "Parameters.h"
#include "RoomPresets.h"

using namespace quellar;

namespace
{
// Parameters that notify the processor itself; the others are only read once per block.
constexpr std::array<const char*, 5> listenedParameters { ParamID::verbAlgo, ParamID::inHiCut, ParamID::inLoCut,
                                                          ParamID::eqHiCut, ParamID::eqLoCut };
} // namespace

QuellarRoomAudioProcessor::QuellarRoomAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("PARAMS"), createParameterLayout())
{
    for (auto* id : listenedParameters)
        parameters.addParameterListener (id, this);

    loadPreset ((int) parameters.getRawParameterValue (ParamID::verbAlgo)->load());
}

QuellarRoomAudioProcessor::~QuellarRoomAudioProcessor()
{
    for (auto* id : listenedParameters)
        parameters.removeParameterListener (id, this);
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

void QuellarRoomAudioProcessor::prepareToPlay (double, int) {}

void QuellarRoomAudioProcessor::releaseResources() {}

void QuellarRoomAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    processActiveBlock (buffer);
}

void QuellarRoomAudioProcessor::processActiveBlock (juce::AudioBuffer<float>&)
{
    // The chain arrives with the reverb section; until then audio passes through.
}

double QuellarRoomAudioProcessor::getTailLengthSeconds() const { return 0.0; }

bool QuellarRoomAudioProcessor::acceptsMidi() const { return false; }
bool QuellarRoomAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* QuellarRoomAudioProcessor::createEditor() { return nullptr; }
bool QuellarRoomAudioProcessor::hasEditor() const { return false; }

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
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void QuellarRoomAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

//==============================================================================
void QuellarRoomAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParamID::verbAlgo)
        loadPreset ((int) newValue);
}

void QuellarRoomAudioProcessor::setParameterPlain (const char* id, float plainValue)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void QuellarRoomAudioProcessor::loadPreset (int index)
{
    if (index < 0 || index >= (int) RoomPresets.size())
        return;

    const auto& preset = RoomPresets[(size_t) index];

    setParameterPlain (ParamID::preDelay, preset.preDelay);
    setParameterPlain (ParamID::decay, preset.decay);
    setParameterPlain (ParamID::roomSize, preset.roomSize);
    setParameterPlain (ParamID::width, preset.width);
    setParameterPlain (ParamID::diffusion, preset.diffusion);
    setParameterPlain (ParamID::modRate, preset.modRate);
    setParameterPlain (ParamID::modDepth, preset.modDepth);
    setParameterPlain (ParamID::dampingHiMult, preset.dampingHiMult);
    setParameterPlain (ParamID::dampingLoMult, preset.dampingLoMult);
    setParameterPlain (ParamID::dampingLoFreq, preset.dampingLoFreq);
    setParameterPlain (ParamID::dampingHiFreq, preset.dampingHiFreq);
    setParameterPlain (ParamID::earlySend, presetLevel);
    setParameterPlain (ParamID::earlyLvl, presetLevel);
    setParameterPlain (ParamID::lateLvl, presetLevel);
    setParameterPlain (ParamID::inHiCut, preset.inHiCut);
    setParameterPlain (ParamID::inLoCut, preset.inLoCut);
    setParameterPlain (ParamID::eqHiCut, preset.eqHiCut);
    setParameterPlain (ParamID::eqLoCut, preset.eqLoCut);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuellarRoomAudioProcessor();
}
