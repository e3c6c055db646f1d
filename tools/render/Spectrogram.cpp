/*
 * Computes a spectrogram of the channels' mean by moving a windowed 2048-point FFT over the signal
 * in steps of 256 samples. A first pass collects the powers and the loudest of them; only then can
 * a second turn each into decibels relative to it.
 */
#include "Spectrogram.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
constexpr int fftOrder = 11; // 2048 points: 23 Hz bins at 48 kHz
constexpr int fftSize = 1 << fftOrder;
constexpr int hop = fftSize / 8;
} // namespace

Spectrogram computeSpectrogram (const juce::AudioBuffer<float>& audio, int numSamples, double sampleRate)
{
    Spectrogram result;
    numSamples = juce::jmin (numSamples, audio.getNumSamples());
    result.numBins = fftSize / 2 + 1;
    result.hopSeconds = hop / sampleRate;
    result.binHz = sampleRate / fftSize;
    // 48000 samples give 48000 / 256 + 1 = 188 frames, the last centred at sample 47872; no
    // samples still give one.
    result.numFrames = juce::jmax (1, numSamples / hop + 1);
    result.db.assign ((size_t) result.numFrames * (size_t) result.numBins, result.floorDb);

    juce::dsp::FFT fft (fftOrder);
    // The transform works in place and needs twice its size in floats.
    std::vector<float> window ((size_t) fftSize), frame ((size_t) fftSize * 2);
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) fftSize);

    const auto scale = 1.0f / (float) audio.getNumChannels();
    std::vector<float> power (result.db.size(), 0.0f);
    float loudest = 0.0f;

    for (int k = 0; k < result.numFrames; ++k)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        const auto centre = k * hop;
        for (int i = 0; i < fftSize; ++i)
        {
            // The window is centred on the frame, so near either end it reaches past the signal;
            // those places stay zero.
            const auto n = centre - fftSize / 2 + i;
            if (n < 0 || n >= numSamples)
                continue;
            float mean = 0.0f;
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                mean += audio.getSample (channel, n);
            frame[(size_t) i] = mean * scale * window[(size_t) i];
        }

        fft.performFrequencyOnlyForwardTransform (frame.data(), true);
        for (int bin = 0; bin < result.numBins; ++bin)
        {
            const auto p = juce::square (frame[(size_t) bin]);
            power[(size_t) k * (size_t) result.numBins + (size_t) bin] = p;
            loudest = juce::jmax (loudest, p);
        }
    }

    // Silence has no loudest bin to divide by and keeps the floor. The small addend keeps the
    // logarithm finite: a power of zero comes to -300 dB and is raised to the floor.
    if (loudest > 0.0f)
        for (size_t i = 0; i < power.size(); ++i)
            result.db[i] = juce::jmax (result.floorDb, 10.0f * std::log10 (power[i] / loudest + 1.0e-30f));

    return result;
}
