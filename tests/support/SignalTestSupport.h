#pragma once

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "TestSignals.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <type_traits>

/** Signals and level measurements shared by the chain and processor tests. */
namespace chaintest
{
/** How a stage is prepared: `rate`, `numChannels`, blocks of up to `blockSize` samples. */
inline juce::dsp::ProcessSpec specFor (double rate, int numChannels = 2, int blockSize = 512)
{
    return { rate, (juce::uint32) blockSize, (juce::uint32) numChannels };
}

inline double rms (const float* samples, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * samples[i];
    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

/** Amplitude of the `hz` component of a signal (quadrature correlation): insensitive to the phase
    shift and the delay a stage adds, and to other frequencies given enough periods. */
inline double toneAmplitude (const float* samples, int numSamples, double hz, double sampleRate)
{
    const auto step = juce::MathConstants<double>::twoPi * hz / sampleRate;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        re += samples[i] * std::cos (step * i);
        im += samples[i] * std::sin (step * i);
    }
    return 2.0 * std::sqrt (re * re + im * im) / numSamples;
}

/** Gain that `process` gives a sine of `hz` on every channel, measured over the second half of
    one second of signal, after every ramp and transient has died away. Every channel must be
    treated alike; the gain of channel 0 is returned. */
inline double toneGain (const std::function<void (juce::AudioBuffer<float>&)>& process, double hz,
                        double sampleRate, int numChannels = 2, float amplitude = 0.5f)
{
    const auto numSamples = (int) sampleRate;
    auto buffer = makeSine (hz, sampleRate, numSamples, amplitude, numChannels);
    process (buffer);

    const auto start = numSamples / 2;
    const auto gainOf = [&] (int channel)
    {
        return toneAmplitude (buffer.getReadPointer (channel, start), numSamples - start, hz, sampleRate) / amplitude;
    };
    for (int channel = 1; channel < numChannels; ++channel)
        EXPECT_NEAR (gainOf (channel), gainOf (0), 1.0e-4 * gainOf (0)) << "channel " << channel << " at " << hz << " Hz";
    return gainOf (0);
}

inline double toneGainDb (const std::function<void (juce::AudioBuffer<float>&)>& process, double hz,
                          double sampleRate, int numChannels = 2, float amplitude = 0.5f)
{
    return toDb (toneGain (process, hz, sampleRate, numChannels, amplitude));
}

inline float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int channel = 0; channel < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++channel)
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return worst;
}

/** The first sample frame where two renders differ in any bit (any channel), or -1 when they are the same. */
inline int firstDifferentFrame (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const auto numChannels = juce::jmin (a.getNumChannels(), b.getNumChannels());
    for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int channel = 0; channel < numChannels; ++channel)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return i;
    return -1;
}

inline bool allFiniteAndWithin (const juce::AudioBuffer<float>& buffer, float bound)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! (std::abs (buffer.getSample (channel, i)) < bound)) // false for NaN too
                return false;
    return true;
}

/** Calls `process` on consecutive views of `buffer`, `blockSize` samples each (the last one
    shorter), as a host hands a stage its blocks; with the view's first sample too, if it takes it. */
template <typename Process>
void forEachBlock (juce::AudioBuffer<float>& buffer, int blockSize, Process&& process)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (blockSize, buffer.getNumSamples() - start));
        if constexpr (std::is_invocable_v<Process&, juce::AudioBuffer<float>&, int>)
            process (block, start);
        else
            process (block);
    }
}

/** Writes `audio` as raw floats, its channels one after the other, to `folder`/`name`.f32: the
    renders the tests dump for quellar_compare_bits. */
inline bool writeRawFloats (const juce::AudioBuffer<float>& audio, const char* folder, const juce::String& name)
{
    const auto file = juce::File (folder).getChildFile (name + ".f32");
    if (! file.getParentDirectory().createDirectory() || ! file.deleteFile())
        return false;
    juce::FileOutputStream stream (file);
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        if (! stream.write (audio.getReadPointer (channel), sizeof (float) * (size_t) audio.getNumSamples()))
            return false;
    return stream.getStatus().wasOk();
}
} // namespace chaintest
