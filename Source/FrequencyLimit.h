#pragma once

#include <juce_core/juce_core.h>

namespace quellar
{
/** Highest share of the sample rate a filter corner may take. Below about 43.5 kHz the top of
    the frequency ranges (20 kHz) would reach the Nyquist frequency, where the designs turn
    unstable; at 44.1 kHz and above every corner stays where it is set. */
inline constexpr float maximumCornerShareOfRate = 0.46f;

inline float limitCorner (float frequency, float sampleRate)
{
    return juce::jlimit (1.0f, juce::jmax (1.0f, maximumCornerShareOfRate * sampleRate), frequency);
}
} // namespace quellar
