#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** Test signals, repeatable on every machine; free of the test framework, so the web build's
    tests make the same ones. */
namespace chaintest
{
/** A sine of `amplitude` on every channel. */
inline juce::AudioBuffer<float> makeSine (double hz, double sampleRate, int numSamples, float amplitude = 0.5f,
                                          int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    const auto step = juce::MathConstants<double>::twoPi * hz / sampleRate;
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, amplitude * (float) std::sin (step * i));
    return buffer;
}

/** Uniform white noise in -amplitude..amplitude, a different but repeatable sequence per channel. */
inline juce::AudioBuffer<float> makeNoise (int numSamples, float amplitude = 0.5f, int numChannels = 2,
                                           juce::int64 seed = 1234)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}
} // namespace chaintest
