#include "FocusDucker.h"

#include <cmath>

namespace
{
constexpr float attackSeconds = 0.001f;
constexpr float preparedReleaseSeconds = 0.15f;
constexpr float minimumReleaseSeconds = 0.005f;
constexpr float gainSmoothing = 0.995f;
constexpr float ratio = 4.0f;

float coefficientFor (float seconds, float sampleRate) { return std::exp (-1.0f / (seconds * sampleRate)); }
} // namespace

void FocusDucker::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    detectors.resize ((size_t) juce::jmax (1u, spec.numChannels));
    reset();
}

void FocusDucker::reset()
{
    for (auto& detector : detectors)
    {
        detector.attackCoeff = coefficientFor (attackSeconds, sampleRate);
        detector.releaseCoeff = coefficientFor (preparedReleaseSeconds, sampleRate);
        detector.envelope = 0.0f;
    }
    gain = 1.0f;
}

void FocusDucker::setAmount (float strengthPercent, float recoveryMs)
{
    strength = strengthPercent;
    recovery = recoveryMs;
}

float FocusDucker::reductionDb (float overDb, float ratioToUse)
{
    const auto shaped = overDb < 6.0f ? overDb * overDb / 24.0f : overDb - 3.0f;
    return (1.0f - 1.0f / ratioToUse) * shaped;
}

void FocusDucker::process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet)
{
    const auto thresholdDb = strength * -60.0f / 100.0f;
    const auto threshold = juce::Decibels::decibelsToGain (thresholdDb);

    const auto releaseSeconds = recovery > 5.0f ? 0.001f * recovery : minimumReleaseSeconds;
    for (auto& detector : detectors)
    {
        detector.attackCoeff = coefficientFor (attackSeconds, sampleRate);
        detector.releaseCoeff = coefficientFor (releaseSeconds, sampleRate);
    }

    // Channels beyond what both buffers and the detectors have are neither heard nor ducked.
    const auto numChannels = juce::jmin (wet.getNumChannels(), dry.getNumChannels(), (int) detectors.size());
    const auto numSamples = juce::jmin (wet.getNumSamples(), dry.getNumSamples());
    constexpr float smoothingComplement = 1.0f - gainSmoothing;
    const auto* const* drySamples = dry.getArrayOfReadPointers();
    auto* const* wetSamples = wet.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        // Linked detection: the loudest channel's envelope drives one gain for all.
        float level = 0.0f;
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& detector = detectors[(size_t) channel];
            const auto x = std::abs (drySamples[channel][i]);
            const auto a = x > detector.envelope ? detector.attackCoeff : detector.releaseCoeff;
            detector.envelope = a * detector.envelope + (1.0f - a) * x;
            level = juce::jmax (level, detector.envelope);
        }

        auto target = 1.0f;
        if (level > threshold)
        {
            const auto over = juce::Decibels::gainToDecibels (level) - thresholdDb;
            const auto reduction = reductionDb (over, ratio);
            target = reduction < 100.0f ? std::pow (10.0f, -reduction / 20.0f) : 0.0f;
        }

        gain = gainSmoothing * gain + smoothingComplement * target;

        for (int channel = 0; channel < numChannels; ++channel)
            wetSamples[channel][i] *= gain;
    }
}
