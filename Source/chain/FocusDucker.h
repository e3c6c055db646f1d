#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/** "Focus": a feed-forward downward compressor that listens to the dry signal and lowers the
    wet signal, so the reverb opens up in the pauses and stays out of the way of the source. */
class FocusDucker
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Forgets the detected level: the wet signal passes at full gain again. */
    void reset();

    /** strengthPercent sets the threshold (0 % is 0 dBFS, 100 % is -60 dBFS); recoveryMs is the
        envelope release time. */
    void setAmount (float strengthPercent, float recoveryMs);

    /** Ducks `wet` under the level of `dry`, sample by sample. */
    void process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet);

    /** Gain reduction in dB for a level `overDb` above the threshold: a quadratic knee below
        6 dB of overshoot, then a straight line, both scaled by (1 - 1 / ratio). */
    static float reductionDb (float overDb, float ratio);

private:
    struct ChannelDetector
    {
        float attackCoeff = 0.0f;
        float releaseCoeff = 0.0f;
        float envelope = 0.0f;
    };

    std::vector<ChannelDetector> detectors;
    float sampleRate = 44100.0f;
    float strength = 0.0f;
    float recovery = 150.0f;
    float gain = 1.0f;
};
