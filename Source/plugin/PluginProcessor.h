#pragma once

#include "ChainBinding.h"
#include "ChainHandOver.h"
#include "DeferredPresetLoad.h"
#include "SignalChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>

/** The plug-in's audio object: identity, buses, parameters, presets and state. Its audio work is
    the signal chain's; it turns the parameters into the chain's settings once per block. */
class QuellarRoomAudioProcessor : public juce::AudioProcessor,
                                  public juce::AudioProcessorValueTreeState::Listener
{
public:
    QuellarRoomAudioProcessor();
    ~QuellarRoomAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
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

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Writes factory room `index` into its parameters; an index outside the table changes nothing. */
    void loadPreset (int index);

    /** True while a room chosen by the host waits for the message thread to load it. */
    bool isRoomLoadPending() const noexcept { return deferredPresetLoad.isPending(); }

    juce::AudioProcessorValueTreeState parameters;

private:
    /** The settings the parameters give now; the cut-offs are the hand-over's latest targets. */
    ChainSettings currentSettings() const;

    void applyPendingChanges();
    void takeCurrentCutTargets();
    void setParameterPlain (const char* id, float plainValue);
    void roomChanged (int index);
    void primeParameterNotifications();

    SignalChain chain;

    /** The plain values behind `quellar::chainBindings`, in its order. */
    std::array<const std::atomic<float>*, quellar::chainBindings.size()> boundValues {};

    ChainHandOver handOver;
    std::array<float, ChainHandOver::numCutSlots> cutTargets {}; // audio thread: the latest targets applied

    /** Tells whether the room selector is being changed inside a gesture: the editor's own
        choice, which may load at once. */
    struct GestureWatcher : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { active = starting; }
        std::atomic<bool> active { false };
    };
    GestureWatcher roomGesture;

    // A room load and a state's save or restore each see or write the whole set of values, never
    // a mix: on Linux a host without a run loop for the plug-in calls getState and setState from
    // its own thread while the plug-in's timer loads rooms on the plug-in's message thread.
    // Neither runs on the audio thread. Taken before any parameter's own listener lock, never
    // waited for inside a parameter notification. Recursive: loads take it again inside it.
    std::recursive_mutex wholeStateLock;

    DeferredPresetLoad deferredPresetLoad { wholeStateLock, [this] (int index) { loadPreset (index); } };
    std::atomic<bool> restoringState { false };
    std::atomic<int> currentRoom { -1 }; // the room last chosen, so choosing it again does nothing

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuellarRoomAudioProcessor)
};
