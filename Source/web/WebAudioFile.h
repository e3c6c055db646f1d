#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>

/** A WAV, AIFF or FLAC file read as quellar-render reads it (JUCE's readers, the same checks of
    rate and channels, a truncated file cut to what it holds), from bytes the page hands over on
    request: the file is never held whole. */
class WebAudioFile
{
public:
    /** Reads the header of a file of `fileSize` bytes; nullptr, and `error` says why, for a file
        the renderer would refuse. `note` is set for a file it renders with a warning. */
    static std::unique_ptr<WebAudioFile> open (juce::int64 fileSize, std::string& error, std::string& note);

    double sampleRate() const noexcept { return reader->sampleRate; }
    int numChannels() const noexcept { return (int) reader->numChannels; }
    juce::int64 numFrames() const noexcept { return frames; }

    /** The next frames (at most `count`): the left channel, and the right of a stereo file.
        Returns how many were read, 0 at the end, -1 for damaged audio data. */
    int read (float* left, float* right, int count);

private:
    WebAudioFile (std::unique_ptr<juce::AudioFormatReader>, juce::int64 framesPresent);

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 frames = 0;
    juce::int64 position = 0;
};
