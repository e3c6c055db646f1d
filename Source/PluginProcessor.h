/*
 * Declares the object the host drives, which owns the parameter tree, the stages of the reverb
 * chain and their work buffers. Settings live in `parameters`: `values` holds references into it
 * for cheap reads, `parameterChanged` is the callback for changes, and `deferredPresetLoad` is
 * handed `loadPreset`, which writes a factory room back into the same tree. The declaration order
 * of the members matters, because `values` is built from `parameters`.
 */
#pragma once

#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "ChainHandOver.h"
#include "CutEQ.h"
#include "DeferredPresetLoad.h"
#include "FocusDucker.h"
#include "QuellarRoomDSP.h"
#include "RoomSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's audio object: identity, buses, parameters, presets, state and the signal chain. */
class QuellarRoomAudioProcessor : public juce::AudioProcessor,
                                  public juce::AudioProcessorValueTreeState::Listener
{
public:
    QuellarRoomAudioProcessor();
    ~QuellarRoomAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The tree calls this on whichever thread changed the parameter, possibly the audio thread.
    // Use `newValue`, since the tree's stored value may not be updated yet.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Writes factory room `index` into its parameters; an index outside the table changes nothing. */
    void loadPreset (int index);

    /** The signal chain over one whole host block. */
    void processActiveBlock (juce::AudioBuffer<float>& buffer);

private:
    // Members are built in declaration order and destroyed in reverse, so this record exists
    // before `parameters` and outlives it.
    RoomSettings lastSeenSettings;

public:
    juce::AudioProcessorValueTreeState parameters;

private:
    // Amounts have to be set again after preparing: AirEQ returns to 0 dB, AnalogWarmth switches
    // itself off and the cuts go to 20 kHz. FocusDucker alone keeps its stored strength and
    // recovery.
    FocusDucker focus;
    AirEQ<float> airEQ;
    AnalogWarmth<float> warmth;
    QuellarRoomDSP dsp;
    // The flag selects the design: false is a low-pass, true a high-pass.
    CutEQ<float, false> inputHighCut;
    CutEQ<float, true> inputLowCut;
    CutEQ<float, false> eqHighCut;
    CutEQ<float, true> eqLowCut;
    juce::AudioBuffer<float> sendBuffer;
    juce::AudioBuffer<float> wetBuffer;

    /** Plain parameter values, read once per block. */
    struct ParameterValues
    {
        // Binds each reference once; it can be neither empty nor rebound, so a parameter has to
        // exist in the layout before it can appear here.
        explicit ParameterValues (juce::AudioProcessorValueTreeState&);

        // These are live atomics, so two loads within one block can differ; keep a local copy
        // where a calculation needs one consistent value.
        std::atomic<float>& preDelay;
        std::atomic<float>& decay;
        std::atomic<float>& roomSize;
        std::atomic<float>& width;
        std::atomic<float>& diffusion;
        std::atomic<float>& modRate;
        std::atomic<float>& modDepth;
        std::atomic<float>& dampingHiFreq;
        std::atomic<float>& dampingLoFreq;
        std::atomic<float>& dampingHiMult;
        std::atomic<float>& dampingLoMult;
        std::atomic<float>& earlySend;
        std::atomic<float>& earlyLvl;
        std::atomic<float>& lateLvl;
        std::atomic<float>& inputGain;
        std::atomic<float>& focusStrength;
        std::atomic<float>& focusRecovery;
        std::atomic<float>& colorAir;
        std::atomic<float>& colorWarmth;
        std::atomic<float>& mix;
        std::atomic<float>& outputGain;
        std::atomic<float>& inHiCut;
        std::atomic<float>& inLoCut;
        std::atomic<float>& eqHiCut;
        std::atomic<float>& eqLoCut;
    };
    // Has to stay below `parameters`, whose atomics it refers to.
    ParameterValues values { parameters };

    ChainHandOver handOver;
    bool prepared = false;

    /** Tells whether the room selector is being changed inside a gesture: the editor's own
        choice, which may load at once. */
    struct GestureWatcher : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { active = starting; }
        // Atomic because the gesture callback and the code reading the flag may run on different
        // threads.
        std::atomic<bool> active { false };
    };
    GestureWatcher roomGesture;

    // The callback captures `this`, which stays valid because the processor cannot be copied.
    DeferredPresetLoad deferredPresetLoad { [this] (int index) { loadPreset (index); } };
    std::atomic<bool> restoringState { false };
    // -1 matches no room index, so the first choice counts as a change.
    std::atomic<int> currentRoom { -1 }; // the room last chosen, so choosing it again does nothing

    void applyPendingChanges();
    void readRoomSettings();
    void setParameterPlain (const char* id, float plainValue);
    void requestCutFrequency (ChainHandOver::CutSlot slot, float hz);
    void roomChanged (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuellarRoomAudioProcessor)
};
