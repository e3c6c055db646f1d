/*
 * Turns the level of the dry signal into a gain that pulls the wet signal down. `setAmount` only
 * stores its values; `beginBlock` derives the threshold and envelope coefficients from them, and
 * `nextGain` uses those frame by frame, so a change takes effect at the next block. `prepare` has
 * to come first, as it sizes the detectors and sets the rate.
 */
#include "FocusDucker.h"

#include <cmath>

namespace
{
constexpr float attackSeconds = 0.001f;
constexpr float preparedReleaseSeconds = 0.15f;
constexpr float minimumReleaseSeconds = 0.005f;

// Share of the old envelope kept per sample. At 48 kHz the 1 ms attack gives exp (-1 / 48), about
// 0.979.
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

void FocusDucker::beginBlock()
{
    // A strength of 50 % gives -30 dB, a linear threshold near 0.032.
    thresholdDb = strength * -60.0f / 100.0f;
    threshold = juce::Decibels::decibelsToGain (thresholdDb);

    // The 5 ms floor keeps a recovery of zero from causing a division by zero in `coefficientFor`.
    const auto releaseSeconds = recovery > 5.0f ? 0.001f * recovery : minimumReleaseSeconds;
    for (auto& detector : detectors)
    {
        detector.attackCoeff = coefficientFor (attackSeconds, sampleRate);
        detector.releaseCoeff = coefficientFor (releaseSeconds, sampleRate);
    }
}

void FocusDucker::process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet)
{
    beginBlock();

    // Channels beyond what both buffers and the detectors have are neither heard nor ducked.
    const auto numChannels = juce::jmin (wet.getNumChannels(), dry.getNumChannels(), getNumChannels());
    const auto numSamples = juce::jmin (wet.getNumSamples(), dry.getNumSamples());
    const auto* const* drySamples = dry.getArrayOfReadPointers();
    auto* const* wetSamples = wet.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto frameGain = nextGain (drySamples, numChannels, i);

        for (int channel = 0; channel < numChannels; ++channel)
            wetSamples[channel][i] *= frameGain;
    }
}
