#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** "Focus": a feed-forward downward compressor that listens to the dry signal and lowers the
    wet signal, so the reverb opens up in the pauses and stays out of the way of the source. */
class FocusDucker
{
public:
    struct ChannelDetector
    {
        float sampleRate = 44100.0f;
        float attackCoeff = 0.0f;
        float releaseCoeff = 0.0f;
        float envelope = 0.0f;
    };

    void prepare (double newSampleRate, int numChannels);

    /** Ducks `wet` under the level of `dry`, sample by sample.
        strengthPercent sets the threshold (0 % is 0 dBFS, 100 % is -60 dBFS);
        recoveryMs is the envelope release time. */
    void process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet,
                  float strengthPercent, float recoveryMs);

    /** Gain reduction in dB for a level `overDb` above the threshold: a quadratic knee below
        6 dB of overshoot, then a straight line, both scaled by (1 - 1 / ratio). */
    static float reductionDb (float overDb, float ratio);

    std::vector<ChannelDetector> detectors;
    float sampleRate = 44100.0f;
    float thresholdDb = 0.0f;
    float threshold = 1.0f;
    float ratio = 4.0f;
    float gain = 1.0f;
};
