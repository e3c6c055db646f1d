#pragma once

#include "Subnormals.h"
#include "fv3/portablemath.hpp"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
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

    /** The block's threshold and time constants from the amount last set. `process` starts with
        this, and so must a caller that ducks a frame at a time with `nextGain`. */
    void beginBlock();

    /** The gain for frame i, from the first numChannels (at most getNumChannels()) channels of
        `dry`; advances the detectors and the gain by that frame. */
    float nextGain (const float* const* dry, int numChannels, int i) noexcept
    {
        // Linked detection: the loudest channel's envelope drives one gain for all.
        float level = 0.0f;
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& detector = detectors[(size_t) channel];
            const auto x = std::abs (dry[channel][i]);
            const auto a = x > detector.envelope ? detector.attackCoeff : detector.releaseCoeff;
            detector.envelope = quellar::flushSubnormal (a * detector.envelope + (1.0f - a) * x);
            level = juce::jmax (level, detector.envelope);
        }

        auto target = 1.0f;
        if (level > threshold)
        {
            const auto over = 20.0f * fv3::portablelog10 (level) - thresholdDb;
            const auto reduction = reductionDb (over, ratio);
            target = reduction < 100.0f ? std::pow (10.0f, -reduction / 20.0f) : 0.0f;
        }

        gain = quellar::flushSubnormal (gainSmoothing * gain + (1.0f - gainSmoothing) * target);
        return gain;
    }

    int getNumChannels() const noexcept { return (int) detectors.size(); }

    /** Forgets the detected level, leaving the gain where it is. */
    void clearEnvelopes() noexcept
    {
        for (auto& detector : detectors)
            detector.envelope = 0.0f;
    }

    /** Whether silence leaves the gain as it is: every envelope at or below the threshold, so
        the gain aims at 1, and the gain where the next frame's smoothing towards 1 keeps it. */
    bool isAtRest() const noexcept
    {
        for (const auto& detector : detectors)
            if (! (detector.envelope <= threshold))
                return false;
        return gainSmoothing * gain + (1.0f - gainSmoothing) * 1.0f == gain;
    }

    /** Gain reduction in dB for a level `overDb` above the threshold: a quadratic knee below
        6 dB of overshoot, then a straight line, both scaled by (1 - 1 / ratio). */
    static float reductionDb (float overDb, float ratio);

private:
    static constexpr float gainSmoothing = 0.995f;
    static constexpr float ratio = 4.0f;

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
    float thresholdDb = 0.0f; // this block's, from the strength
    float threshold = 1.0f;
};
