#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The sample format a WAV header declares. */
struct WavFormat
{
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatSamples = false;
    std::optional<juce::uint64> dataBytes; // empty: unknown (a stream written before its length was known)
};

/** Reads a WAV header up to the first byte of its samples, reading forward only (the stream
    may be a pipe). Throws std::runtime_error naming what is wrong. */
WavFormat readWavHeader (juce::InputStream& stream);

/** The offset of the first sample byte in a WAV (RIFF, RF64) or AIFF file, from its chunks. */
std::optional<juce::int64> findSampleDataOffset (juce::InputStream& stream);
