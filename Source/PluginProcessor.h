#pragma once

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

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Writes factory room `index` into its parameters; an index outside the table changes nothing. */
    void loadPreset (int index);

    /** The signal chain over one whole host block. */
    void processActiveBlock (juce::AudioBuffer<float>& buffer);

    juce::AudioProcessorValueTreeState parameters;

private:
    void setParameterPlain (const char* id, float plainValue);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuellarRoomAudioProcessor)
};
