#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

/** Audio read block by block: a file, standard input or a buffer in memory. */
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    /** Reads the next `numFrames` frames into the first channels of `block` (from sample 0);
        fewer only at the end. Returns how many were read. Throws std::runtime_error. */
    virtual int read (juce::AudioBuffer<float>& block, int numFrames) = 0;

    juce::String name;        // for messages
    double sampleRate = 0.0;
    int numChannels = 0;      // 1 or 2
    std::optional<juce::int64> numFrames; // empty when a stream does not say
};

/** How to treat a file whose samples end before its header says. */
enum class Truncation
{
    refuse,
    warn
};

/** Opens a mono or stereo WAV, AIFF or FLAC file, or a WAV on standard input for "-". Checks
    everything that can be checked before any sample is read: the kind of file, the channels,
    the rate (8 kHz to 768 kHz) and whether the samples the header promises are there.
    Throws std::runtime_error with a one-line reason. */
std::unique_ptr<AudioInput> openAudioInput (const juce::String& name, Truncation truncation);

/** Audio already in memory, read in blocks. */
std::unique_ptr<AudioInput> makeBufferInput (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::String& name);

/** Throws unless `sampleRate` lies in the range the tool renders at. */
void checkSampleRate (double sampleRate, const juce::String& name);

/** "1 min 12.5 s" or "3.60 s": a length in frames at `sampleRate`, for messages. */
juce::String describeLength (juce::int64 numFrames, double sampleRate);
