/*
 * Opens audio by name or wraps a buffer in memory, and hands it out block by block. A named file
 * goes through checks in a fixed order, from the file itself to its format, rate, channels and
 * length, so that a bad one fails before a sample is decoded. The reader objects take nothing but
 * their source in the constructor; the functions that make them fill in the public fields
 * afterwards. Both read methods depend on numChannels, so it must be set before the first read.
 */
#include "AudioInput.h"
#include "Errors.h"
#include "Messages.h"
#include "PcmHeaders.h"
#include "RenderDefaults.h"
#include "StandardInputWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using renderdefaults::highestRate;
using renderdefaults::lowestRate;

// Reads forward through a decoded file and stops at the frame count it was given, which can be
// lower than the one in the header.
class FileInput : public AudioInput
{
public:
    FileInput (std::unique_ptr<juce::AudioFormatReader> readerToUse, juce::int64 framesPresent)
        : reader (std::move (readerToUse)), framesLeft (framesPresent)
    {
    }

    int read (juce::AudioBuffer<float>& block, int count) override
    {
        // The minimum is taken in 64 bits because framesLeft can exceed an int; the result is
        // never above count, so the cast is lossless. At the end it is 0, the reader is not called
        // and 0 is returned.
        const auto length = (int) juce::jmin<juce::int64> (count, framesLeft);
        // This buffer refers to the block's own memory, so the reader decodes straight into the
        // caller's channels. The block needs at least numChannels channels and count samples.
        juce::AudioBuffer<float> ownChannels (block.getArrayOfWritePointers(), numChannels, length); // a mono file is not copied to the right
        if (length > 0 && ! reader->read (&ownChannels, 0, length, position, true, true))
            throw fileError ("cannot read input", name, "the audio data is damaged");
        position += length;
        framesLeft -= length;
        return length;
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 framesLeft, position = 0;
};

// Keeps a reference, not a copy: the caller's buffer must outlive this object and keep its size
// while it is read.
class BufferInput : public AudioInput
{
public:
    explicit BufferInput (const juce::AudioBuffer<float>& audioToRead) : audio (audioToRead) {}

    int read (juce::AudioBuffer<float>& block, int count) override
    {
        // With 1000 samples and blocks of 512, the calls return 512, 488 and then 0.
        const auto length = juce::jmin (count, audio.getNumSamples() - position);
        for (int channel = 0; channel < numChannels; ++channel)
            block.copyFrom (channel, 0, audio, channel, position, length);
        position += length;
        return length;
    }

private:
    const juce::AudioBuffer<float>& audio;
    int position = 0;
};

/** Frames actually present in a PCM (WAV or AIFF) file, from its size and where its samples start. */
std::optional<juce::int64> pcmFramesPresent (const juce::File& file, const juce::AudioFormatReader& reader)
{
    // Other formats, FLAC among them, give no answer, since a compressed size does not tell the
    // number of frames. The caller then keeps the header's length.
    const auto format = reader.getFormatName();
    if (! format.startsWith ("WAV") && ! format.startsWith ("AIFF"))
        return {};

    juce::FileInputStream stream (file);
    const auto offset = stream.openedOk() ? findSampleDataOffset (stream) : std::nullopt;
    const auto bytesPerFrame = (juce::int64) reader.numChannels * reader.bitsPerSample / 8;
    if (! offset || bytesPerFrame <= 0)
        return {};
    // The division drops a frame that is cut off. In 24-bit stereo a frame is 2 * 24 / 8 = 6
    // bytes, so 1,000,000 bytes after the offset give 166,666 whole frames and the last 4 bytes
    // are ignored. An offset beyond the end of the file gives 0.
    return juce::jmax<juce::int64> (0, (file.getSize() - *offset) / bytesPerFrame);
}

void checkIsReadableFile (const juce::String& name, const juce::File& file)
{
    struct stat status {};
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        throw fileError ("cannot open input", name, "no such file");
    if (S_ISDIR (status.st_mode))
        throw fileError ("cannot open input", name, "is a directory");
    // Pipes and devices stop here, because the length check needs a file size and the readers need
    // to seek.
    if (! S_ISREG (status.st_mode))
        throw fileError ("cannot open input", name, "not a regular file ('-' reads a WAV from standard input)");
    if (::access (file.getFullPathName().toRawUTF8(), R_OK) != 0)
        throw fileError ("cannot open input", name, "permission denied");
}

std::unique_ptr<AudioInput> openFile (const juce::String& name, Truncation truncation)
{
    // A relative name is resolved against the working directory, while an absolute one is used as
    // it is. Messages keep the name as the user typed it.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
    checkIsReadableFile (name, file);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw fileError ("cannot read input", name, "not a WAV, AIFF or FLAC file this tool can read");

    // Before anything the header claims is believed: a rate or a length from a damaged header
    // must not become minutes of work or gigabytes of memory.
    checkSampleRate (reader->sampleRate, name);
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw fileError ("cannot render input", name, juce::String (reader->numChannels) + " channels; the reverb takes mono or stereo");

    auto frames = reader->lengthInSamples;
    // The count only ever lowers the length: when the file holds as many frames as the header
    // says, or more, the header's number stands.
    if (const auto present = pcmFramesPresent (file, *reader); present && *present < frames)
    {
        const auto missing = describeLength (frames - *present, reader->sampleRate);
        const auto said = describeLength (frames, reader->sampleRate);
        if (truncation == Truncation::refuse)
            throw fileError ("cannot read input", name,
                             "truncated: " + missing + " of the " + said + " its header promises are missing (--allow-truncated renders the rest)");
        printWarning ("'" + name + "' is truncated: " + missing + " of the " + said + " its header promises are missing; rendering the "
                      + describeLength (*present, reader->sampleRate) + " present");
        frames = *present;
    }

    // Copied out first, because the reader pointer is null once it has been moved into the
    // FileInput.
    const auto sampleRate = reader->sampleRate;
    const auto numChannels = (int) reader->numChannels;
    auto input = std::make_unique<FileInput> (std::move (reader), frames);
    input->name = name;
    input->sampleRate = sampleRate;
    input->numChannels = numChannels;
    input->numFrames = frames;
    return input;
}
} // namespace

void checkSampleRate (double sampleRate, const juce::String& name)
{
    // Written as a negated range test so that a NaN rate, which fails both comparisons, is refused
    // too.
    if (! (sampleRate >= lowestRate && sampleRate <= highestRate))
        throw fileError ("cannot render input", name,
                         "its sample rate " + juce::String ((juce::int64) sampleRate) + " Hz is outside 8000 Hz to 768000 Hz (a damaged header?)");
}

juce::String describeLength (juce::int64 numFrames, double sampleRate)
{
    // At 48000 Hz, 172,800 frames are 3.6 s and give "3.60 s"; 3,480,000 frames are 72.5 s, so
    // minutes is 1 and the remaining 12.5 s give "1 min 12.5 s".
    const auto seconds = (double) numFrames / sampleRate;
    if (seconds < 60.0)
        return juce::String (seconds, 2) + " s";
    const auto minutes = (int) (seconds / 60.0);
    return juce::String (minutes) + " min " + juce::String (seconds - 60.0 * minutes, 1) + " s";
}

std::unique_ptr<AudioInput> openAudioInput (const juce::String& name, Truncation truncation)
{
    return name == "-" ? openStandardInputWav (truncation) : openFile (name, truncation);
}

std::unique_ptr<AudioInput> makeBufferInput (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::String& name)
{
    auto input = std::make_unique<BufferInput> (audio);
    input->name = name;
    input->sampleRate = sampleRate;
    input->numChannels = audio.getNumChannels();
    input->numFrames = audio.getNumSamples();
    return input;
}
