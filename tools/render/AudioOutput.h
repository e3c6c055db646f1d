#pragma once

#include "OutputTarget.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

/** The file kinds the tool writes, picked by the output's extension. */
enum class AudioFileKind
{
    wav,
    aiff,
    flac
};

/** Sample format of the output: integers (16 or 24 bits) or 32-bit float. */
struct SampleFormat
{
    int bitsPerSample = 24;
    bool floatSamples = false;

    bool clips() const { return ! floatSamples; }
    juce::String describe() const { return floatSamples ? "32-bit float" : juce::String (bitsPerSample) + "-bit"; }
};

/** The kind for an output name: .wav, .aif/.aiff, .flac, or "-" (a WAV on standard output).
    Throws UsageError for another extension, or for float samples in a kind that has none. */
AudioFileKind audioFileKindFor (const juce::String& name, const SampleFormat& format);

/** Stereo audio written block by block. */
class AudioOutput
{
public:
    virtual ~AudioOutput() = default;

    /** Writes the first `numFrames` frames of the two channels of `block`. Throws std::runtime_error. */
    virtual void write (const juce::AudioBuffer<float>& block, int numFrames) = 0;

    /** Completes the file (its header, then its move into place). Throws std::runtime_error. */
    virtual void finish() = 0;
};

/** A file through a temporary file beside it, or a WAV on standard output. `expectedFrames`
    fills in a streamed header's length where it is known in advance. */
std::unique_ptr<AudioOutput> openAudioOutput (const OutputTarget& target, const SampleFormat& format, double sampleRate,
                                              std::optional<juce::int64> expectedFrames);

/** Collects everything written, for the analysis. */
std::unique_ptr<AudioOutput> makeBufferOutput (juce::AudioBuffer<float>& destination);
