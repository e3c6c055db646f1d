#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

/** Audio read from a file, at the file's own rate. */
struct LoadedAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Reads a mono or stereo WAV, AIFF or FLAC file; throws std::runtime_error with a one-line reason. */
LoadedAudio readAudioFile (const juce::File& file);

/** Writes a WAV (24-bit, or 32-bit float) through a temporary file beside `target`, renamed into
    place only when complete, so a failed write leaves the old file as it was. */
void writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate, bool floatSamples);

/** Writes a PNG the same way. */
void writePng (const juce::File& target, const juce::Image& image);

/** Throws unless a file can be created at `target` (its folder exists and is a folder). */
void checkWritable (const juce::File& target);
