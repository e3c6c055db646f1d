#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Short-time spectrum of a signal: frames of Hann-windowed FFT magnitudes in dB. */
struct Spectrogram
{
    int numFrames = 0;
    int numBins = 0;        // 0 Hz .. Nyquist
    double hopSeconds = 0.0; // frame spacing; frame k is centred at k * hopSeconds
    double binHz = 0.0;
    std::vector<float> db; // numFrames * numBins, frame-major, dB relative to the loudest bin
    float floorDb = -120.0f;

    float at (int frame, int bin) const { return db[(size_t) frame * (size_t) numBins + (size_t) bin]; }
};

/** The spectrogram of the channels' mean over the first `numSamples` samples. */
Spectrogram computeSpectrogram (const juce::AudioBuffer<float>& audio, int numSamples, double sampleRate);
