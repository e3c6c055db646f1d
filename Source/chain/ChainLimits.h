#pragma once

#include <juce_core/juce_core.h>

/** Limits and unit conversions of the signal chain, each written once. */
namespace quellar
{
/** Longest pre-delay: the reverb section reserves its delay line for it. */
inline constexpr float maximumPreDelayMs = 250.0f;

/** Range of every cut filter's cut-off. */
inline constexpr float lowestCutHz = 20.0f;
inline constexpr float highestCutHz = 20000.0f;

inline float limitCutFrequency (float hz) { return juce::jlimit (lowestCutHz, highestCutHz, hz); }

/** Loudest input sample the chain takes in, 60 dB above full scale: no music comes near it, and
    every state inside the reverb stays far from overflowing behind it. */
inline constexpr float maximumInputLevel = 1000.0f;

/** A percentage (0..100) as a fraction (0..1). */
inline float fractionOfPercent (float percent) { return percent * 0.01f; }

/** Highest share of the sample rate a filter corner may take. Below about 43.5 kHz the top of
    the frequency ranges (20 kHz) would reach the Nyquist frequency, where the designs turn
    unstable; at 44.1 kHz and above every corner stays where it is set. */
inline constexpr float maximumCornerShareOfRate = 0.46f;

inline float limitCorner (float frequency, float sampleRate)
{
    return juce::jlimit (1.0f, juce::jmax (1.0f, maximumCornerShareOfRate * sampleRate), frequency);
}
} // namespace quellar
