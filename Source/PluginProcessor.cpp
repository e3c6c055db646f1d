/*
 * Runs the reverb for the host and keeps parameters, room presets and saved state in step. In each
 * block the dry signal stays in the host's buffer while a copy passes through the input cuts, the
 * reverb, the wet cuts, the ducker and the tone stages; the two are mixed at the end. Most
 * parameters are read from atomics as the block runs. Cut frequencies and reverb restarts travel
 * as requests through handOver, left there by listeners and preset loading and collected when a
 * block starts. Until prepareToPlay has run, audio passes through unprocessed.
 */
#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "Parameters.h"
#include "RoomPresets.h"
#include "StateBlob.h"
#include "TailLength.h"

using namespace quellar;

namespace
{
// Parameters that notify the processor itself; the others are only read once per block.
constexpr std::array<const char*, 5> listenedParameters { ParamID::verbAlgo, ParamID::inHiCut, ParamID::inLoCut,
                                                          ParamID::eqHiCut, ParamID::eqLoCut };
} // namespace

// Looks up each parameter's atomic once, so the audio thread can read plain values without a
// search by string. getRawParameterValue returns null for an unknown id and the result is
// dereferenced at once, so each id here must exist in the layout, and the tree must outlive this
// object.
QuellarRoomAudioProcessor::ParameterValues::ParameterValues (juce::AudioProcessorValueTreeState& tree)
    : preDelay (*tree.getRawParameterValue (ParamID::preDelay)),
      decay (*tree.getRawParameterValue (ParamID::decay)),
      roomSize (*tree.getRawParameterValue (ParamID::roomSize)),
      width (*tree.getRawParameterValue (ParamID::width)),
      diffusion (*tree.getRawParameterValue (ParamID::diffusion)),
      modRate (*tree.getRawParameterValue (ParamID::modRate)),
      modDepth (*tree.getRawParameterValue (ParamID::modDepth)),
      dampingHiFreq (*tree.getRawParameterValue (ParamID::dampingHiFreq)),
      dampingLoFreq (*tree.getRawParameterValue (ParamID::dampingLoFreq)),
      dampingHiMult (*tree.getRawParameterValue (ParamID::dampingHiMult)),
      dampingLoMult (*tree.getRawParameterValue (ParamID::dampingLoMult)),
      earlySend (*tree.getRawParameterValue (ParamID::earlySend)),
      earlyLvl (*tree.getRawParameterValue (ParamID::earlyLvl)),
      lateLvl (*tree.getRawParameterValue (ParamID::lateLvl)),
      inputGain (*tree.getRawParameterValue (ParamID::inputGain)),
      focusStrength (*tree.getRawParameterValue (ParamID::focusStrength)),
      focusRecovery (*tree.getRawParameterValue (ParamID::focusRecovery)),
      colorAir (*tree.getRawParameterValue (ParamID::colorAir)),
      colorWarmth (*tree.getRawParameterValue (ParamID::colorWarmth)),
      mix (*tree.getRawParameterValue (ParamID::mix)),
      outputGain (*tree.getRawParameterValue (ParamID::outputGain)),
      inHiCut (*tree.getRawParameterValue (ParamID::inHiCut)),
      inLoCut (*tree.getRawParameterValue (ParamID::inLoCut)),
      eqHiCut (*tree.getRawParameterValue (ParamID::eqHiCut)),
      eqLoCut (*tree.getRawParameterValue (ParamID::eqLoCut))
{
}

QuellarRoomAudioProcessor::QuellarRoomAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("PARAMS"), createParameterLayout())
{
    for (auto* id : listenedParameters)
        parameters.addParameterListener (id, this);
    // Registered on the parameter itself, because the tree's listeners are told about values but
    // not about gestures. roomChanged needs to know whether a gesture is in progress.
    parameters.getParameter (ParamID::verbAlgo)->addListener (&roomGesture);

    // Recorded before loading, so a later report of this same room is recognised as no change and
    // does not load the preset again.
    currentRoom = (int) parameters.getRawParameterValue (ParamID::verbAlgo)->load();
    loadPreset (currentRoom);
}

QuellarRoomAudioProcessor::~QuellarRoomAudioProcessor()
{
    // Detached here, while the parameters and both listeners still exist.
    parameters.getParameter (ParamID::verbAlgo)->removeListener (&roomGesture);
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
    // A mono input is accepted, but the output has to be stereo. processBlock clears the output
    // channel that has no input, so a mono source enters on the first channel alone.
    const auto in = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono());
}

// Sizes and resets the chain for a sample rate and block size. It may be called again with other
// values; processing relies on it having run at least once.
void QuellarRoomAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numOutputs = getTotalNumOutputChannels();
    // Keeps the channel count and the block size at 1 or more, even if the host reports 0.
    const auto numChannels = juce::jmax (1, numOutputs);
    samplesPerBlock = juce::jmax (1, samplesPerBlock);

    focus.prepare (sampleRate, numChannels);
    // This sets the floating-point mode of the calling thread, which need not be the audio thread,
    // so processActiveBlock sets its own.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    airEQ.prepare (sampleRate, numChannels);
    warmth.prepare (sampleRate, numOutputs, samplesPerBlock);
    // Fills dsp.settings from the parameters first, so dsp.prepare finds the current values there
    // and not defaults.
    readRoomSettings();
    dsp.prepare (sampleRate);

    inputHighCut.prepare (sampleRate, numOutputs);
    inputLowCut.prepare (sampleRate, numOutputs);
    eqHighCut.prepare (sampleRate, numOutputs);
    eqLowCut.prepare (sampleRate, numOutputs);

    // Allocated here so that blocks up to the announced size need no memory allocation on the
    // audio thread.
    sendBuffer.setSize (numOutputs, samplesPerBlock);
    wetBuffer.setSize (numOutputs, samplesPerBlock);

    // Each cut starts fully open and glides to its setting over its 2 ms ramp.
    const auto target = [] (std::atomic<float>& hz) { return juce::jlimit (20.0f, 20000.0f, hz.load()); };
    // Read straight from the parameters, since listeners report changes and a setting that has not
    // moved would never arrive. The clamp matches the one in requestCutFrequency.
    inputHighCut.frequency.setTargetValue (target (values.inHiCut));
    inputLowCut.frequency.setTargetValue (target (values.inLoCut));
    eqHighCut.frequency.setTargetValue (target (values.eqHiCut));
    eqLowCut.frequency.setTargetValue (target (values.eqLoCut));

    // Last, because processActiveBlock takes this flag to mean that the whole chain is ready.
    prepared = true;
}

// Nothing is freed: the buffers and the prepared flag stay as they are until the next
// prepareToPlay.
void QuellarRoomAudioProcessor::releaseResources() {}

void QuellarRoomAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return;

    // Output channels without a matching input can hold leftover data when the host hands over the
    // buffer.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    processActiveBlock (buffer);
}

// Carries out on the audio thread what other threads have asked for, so the filters and the reverb
// are not changed in the middle of a block. It has to come before the cuts and the reverb run, or
// the requests would take effect one block late.
void QuellarRoomAudioProcessor::applyPendingChanges()
{
    handOver.applyPending (
        [this] (ChainHandOver::CutSlot slot, float hz)
        {
            switch (slot)
            {
                case ChainHandOver::inputHighCut: inputHighCut.frequency.setTargetValue (hz); break;
                case ChainHandOver::inputLowCut:  inputLowCut.frequency.setTargetValue (hz); break;
                case ChainHandOver::eqHighCut:    eqHighCut.frequency.setTargetValue (hz); break;
                case ChainHandOver::eqLowCut:     eqLowCut.frequency.setTargetValue (hz); break;
                // The number of slots, not a slot; listed so that the switch names each
                // enumerator.
                case ChainHandOver::numCutSlots:  break;
            }
        },
        [this]
        {
            // Silences the old tail, then marks the settings as new. applySettingsIfChanged, later
            // in the same block, therefore pushes them even if no value differs.
            dsp.mute();
            dsp.settings.bumpVersion();
        });
}

// Converts the plain parameter values into the units of the reverb and raises the settings'
// version when something changed. Called once per block, and once from prepareToPlay.
void QuellarRoomAudioProcessor::readRoomSettings()
{
    auto& s = dsp.settings;
    s.preDelayMs = values.preDelay.load();
    s.decay = values.decay.load();
    s.roomSize = values.roomSize.load() * 0.01f;
    s.width = values.width.load() * 0.01f;
    // Scaled so that 100 gives 0.95 and not 1, which keeps 1 - diffusion above zero for the depth
    // limit below.
    s.diffusion = values.diffusion.load() * 0.0095f;
    s.modRate = values.modRate.load();
    const auto depth = 0.008f * values.modDepth.load();
    // The depth is limited by the room diffusion leaves, divided by the rate, so both must be
    // assigned first. With diffusion 80 (0.76) and rate 2 the limit is 0.24 / 2 = 0.12, and a
    // depth setting of 50, which is 0.4, is cut to 0.12. Negative depths become 0.
    s.modDepth = depth < 0.0f ? 0.0f : juce::jmin ((1.0f - s.diffusion) / s.modRate, depth);
    s.dampingHiFreq = values.dampingHiFreq.load();
    s.dampingLoFreq = values.dampingLoFreq.load();
    s.dampingHiMult = values.dampingHiMult.load();
    s.dampingLoMult = values.dampingLoMult.load();
    s.earlySend = values.earlySend.load();
    s.earlyLevel = values.earlyLvl.load();
    s.lateLevel = values.lateLvl.load();

    // Compared against the previous block's copy, so an unchanged block does not bump the version.
    // The copy is taken after the bump and so carries the new version as well.
    if (! s.sameBytesAs (lastSeenSettings))
    {
        s.bumpVersion();
        lastSeenSettings = s;
    }
}

// Processes in place: buffer holds the dry signal until the final loop overwrites it with the mix,
// so nothing before that loop may write wet audio into it.
void QuellarRoomAudioProcessor::processActiveBlock (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // Unprepared, or a buffer without the stereo pair the reverb needs: audio passes through.
    if (! prepared || numChannels < 2 || numSamples == 0)
        return;

    // A non-finite input sample would lodge in every filter state downstream: it enters as silence.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    // Placed after the early return, so requests made before prepareToPlay stay pending until a
    // block is really processed.
    applyPendingChanges();

    // Applied before the signal is split, so the gain affects the dry part, the reverb's feed and
    // the level the ducker listens to.
    buffer.applyGain (juce::Decibels::decibelsToGain (values.inputGain.load()));

    // Reuses the memory from prepareToPlay; a block larger than announced makes it grow. The old
    // contents are not kept.
    wetBuffer.setSize (numChannels, numSamples, false, false, true);
    // A separate copy, so the input cuts shape what the reverb hears and leave the dry signal
    // alone.
    sendBuffer.makeCopyOf (buffer, true);

    inputLowCut.processBlock (sendBuffer);
    inputHighCut.processBlock (sendBuffer);

    // Must precede applySettingsIfChanged, which would otherwise work with the previous block's
    // values.
    readRoomSettings();
    dsp.applySettingsIfChanged();

    {
        juce::ScopedNoDenormals reverbNoDenormals;
        dsp.process (sendBuffer, wetBuffer, numSamples);
    }

    // A fixed trim of the wet signal, a factor of about 0.355. It comes before the ducker and the
    // tone stages, so they work on the reduced level.
    wetBuffer.applyGain (juce::Decibels::decibelsToGain (-9.0f));

    // The second pair of cuts filters the reverb's output, while the first pair filtered its
    // input.
    eqLowCut.processBlock (wetBuffer);
    eqHighCut.processBlock (wetBuffer);

    // buffer is still dry here, with the input gain applied; it is what the ducker listens to, and
    // wetBuffer is what it turns down.
    focus.process (buffer, wetBuffer, values.focusStrength.load(), values.focusRecovery.load());

    airEQ.setAmount (values.colorAir.load());
    warmth.setAmount (values.colorWarmth.load());
    airEQ.processBlock (wetBuffer);
    warmth.processBlock (wetBuffer);

    // A linear crossfade: mix 25 gives 0.75 of the dry sample plus 0.25 of the wet one. The output
    // gain then scales the sum, so it does not shift the balance.
    const auto m = values.mix.load() * 0.01f;
    const auto g = juce::Decibels::decibelsToGain (values.outputGain.load());
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        const auto* wet = wetBuffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            out[i] = (out[i] * (1.0f - m) + wet[i] * m) * g;
    }
}

// Follows the current parameter values, so the answer changes as these controls move.
double QuellarRoomAudioProcessor::getTailLengthSeconds() const
{
    // Hosts stop processing after this, so it must cover the whole audible tail.
    return reverbTailSeconds (values.preDelay.load(), values.roomSize.load(), values.decay.load(),
                              values.inputGain.load(), values.outputGain.load());
}

bool QuellarRoomAudioProcessor::acceptsMidi() const { return false; }
bool QuellarRoomAudioProcessor::producesMidi() const { return false; }

// The caller takes ownership of the editor. It keeps references to this processor and its
// parameters, so it must be deleted before the processor.
juce::AudioProcessorEditor* QuellarRoomAudioProcessor::createEditor() { return new QuellarRoomAudioProcessorEditor (*this, parameters); }
bool QuellarRoomAudioProcessor::hasEditor() const { return true; }

//==============================================================================
// One stub program: the wrapper always publishes a program list, and hosts reject a nameless one.
int QuellarRoomAudioProcessor::getNumPrograms() { return 1; }
int QuellarRoomAudioProcessor::getCurrentProgram() { return 0; }
// Ignored on purpose of the single program: rooms are switched through the verbAlgo parameter
// instead.
void QuellarRoomAudioProcessor::setCurrentProgram (int) {}
const juce::String QuellarRoomAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void QuellarRoomAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void QuellarRoomAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState first brings the tree up to date with the parameters and then returns an
    // independent copy, so later changes cannot disturb the writing. Without XML, destData is left
    // untouched.
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void QuellarRoomAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Data that yields no XML leaves the current settings as they are.
    auto xml = readStateXml (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml (*xml);

    // "nan" or "inf" would pass through the parameter's clamp and silence the output for good:
    // such a value reads as missing, so its parameter takes its default.
    for (auto child : state)
        if (child.hasProperty ("value") && ! std::isfinite ((double) child.getProperty ("value")))
            child.removeProperty ("value", nullptr);

    // The restored values are the whole state: a room change among them must not load its preset over them.
    restoringState = true;
    // The listeners run during this call, so roomChanged sees restoringState set and asks for a
    // reverb restart without loading a preset.
    parameters.replaceState (state);
    restoringState = false;
    // A room chosen shortly before the restore may still be waiting for its deferred load, which
    // would overwrite the values just restored.
    deferredPresetLoad.cancel();
}

//==============================================================================
void QuellarRoomAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Called on whichever thread changed the parameter, possibly the audio thread, so the cuts are
    // handed over as requests. newValue is the plain value: a room index or a frequency in Hz.
    if (parameterID == ParamID::verbAlgo)
        roomChanged ((int) newValue);
    else if (parameterID == ParamID::inHiCut)
        requestCutFrequency (ChainHandOver::inputHighCut, newValue);
    else if (parameterID == ParamID::inLoCut)
        requestCutFrequency (ChainHandOver::inputLowCut, newValue);
    else if (parameterID == ParamID::eqHiCut)
        requestCutFrequency (ChainHandOver::eqHighCut, newValue);
    else if (parameterID == ParamID::eqLoCut)
        requestCutFrequency (ChainHandOver::eqLowCut, newValue);
}

// Decides how a new room takes effect: restart only during a restore, load at once for a gesture
// on the message thread, or load later.
void QuellarRoomAudioProcessor::roomChanged (int index)
{
    // The framework also reports the first write of an unchanged value.
    if (currentRoom.exchange (index) == index)
        return;

    if (restoringState)
    {
        // The values come from the restored state, but the tail of the previous room still has to
        // stop.
        handOver.requestReverbRestart();
        return;
    }

    // The editor's own choice loads at once; a host's choice loads from the message thread,
    // where the preset's parameter changes reach the host.
    if (roomGesture.active && juce::MessageManager::existsAndIsCurrentThread())
        loadPreset (index);
    else
        deferredPresetLoad.request (index);
}

void QuellarRoomAudioProcessor::requestCutFrequency (ChainHandOver::CutSlot slot, float hz)
{
    // Limits the target to 20 Hz to 20 kHz before it is queued, so 25000 becomes 20000.
    handOver.requestCutFrequency (slot, juce::jlimit (20.0f, 20000.0f, hz));
}

// Converts to the 0..1 form the host call expects: on a linear range of 0 to 200, a plain 50 is
// sent as 0.25. Listeners fire as well, so setting a cut comes back through parameterChanged. An
// unknown id is ignored.
void QuellarRoomAudioProcessor::setParameterPlain (const char* id, float plainValue)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Writes one room's values into the parameters. Input and output gain, mix, the focus pair and the
// two color controls are not touched, so they survive a change of room.
void QuellarRoomAudioProcessor::loadPreset (int index)
{
    // Even a rejected index cuts the running tail.
    handOver.requestReverbRestart();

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
    // These three levels get the same constant for each room, so the user's own settings of them
    // are replaced when a room loads.
    setParameterPlain (ParamID::earlySend, presetLevel);
    setParameterPlain (ParamID::earlyLvl, presetLevel);
    setParameterPlain (ParamID::lateLvl, presetLevel);
    setParameterPlain (ParamID::inHiCut, preset.inHiCut);
    setParameterPlain (ParamID::inLoCut, preset.inLoCut);
    setParameterPlain (ParamID::eqHiCut, preset.eqHiCut);
    setParameterPlain (ParamID::eqLoCut, preset.eqLoCut);

    // Listeners only hear values that changed: unchanged cuts still get their targets.
    requestCutFrequency (ChainHandOver::inputHighCut, preset.inHiCut);
    requestCutFrequency (ChainHandOver::inputLowCut, preset.inLoCut);
    requestCutFrequency (ChainHandOver::eqHighCut, preset.eqHiCut);
    requestCutFrequency (ChainHandOver::eqLowCut, preset.eqLoCut);

    // Push every reverb setting again at the next block, even where the values came out unchanged.
    handOver.requestReverbRestart();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Entry point through which the JUCE plug-in wrapper creates the processor; the wrapper owns
    // the returned object.
    return new QuellarRoomAudioProcessor();
}
