/*
 * Writes stereo blocks to a WAV, AIFF or FLAC file, or collects them in memory. openAudioOutput
 * sends standard output to a streaming WAV writer and other targets to FileOutput, whose kind
 * audioFileKindFor takes from the name. Callers pass blocks to write() in order, then call
 * finish() once. Until then a file's samples sit in a temporary file, and a memory buffer may be
 * longer than the audio in it.
 */
#include "AudioOutput.h"
#include "AudioWriter.h"
#include "Errors.h"
#include "SafeFileWrite.h"
#include "StandardOutputWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
class FileOutput : public AudioOutput
{
public:
    FileOutput (const OutputTarget& targetToWrite, AudioFileKind kind, const SampleFormat& format, double sampleRate)
        : target (targetToWrite), temporary (target)
    {
        auto file = std::make_unique<juce::FileOutputStream> (temporary.temporaryFile());
        // Checked while the pointer still has its FileOutputStream type: the OutputStream it is
        // moved into next has no open status to ask for.
        if (! file->openedOk())
            throw fileError ("cannot write", target.name, file->getStatus().getErrorMessage());
        std::unique_ptr<juce::OutputStream> stream = std::move (file);

        std::unique_ptr<juce::AudioFormat> audioFormat;
        switch (kind)
        {
            case AudioFileKind::wav:  audioFormat = std::make_unique<juce::WavAudioFormat>(); break;
            case AudioFileKind::aiff: audioFormat = std::make_unique<juce::AiffAudioFormat>(); break;
            case AudioFileKind::flac: audioFormat = std::make_unique<juce::FlacAudioFormat>(); break;
        }

        // The stream passes to the writer only on success. Float is requested as 32 bits, whatever
        // bitsPerSample holds.
        writer = createAudioWriter (*audioFormat, stream, sampleRate, 2, format.floatSamples ? 32 : format.bitsPerSample);
        if (writer == nullptr)
            throw fileError ("cannot write", target.name, audioFormat->getFormatName() + " cannot hold " + format.describe() + " samples");
    }

    void write (const juce::AudioBuffer<float>& block, int numFrames) override
    {
        if (! writer->writeFromAudioSampleBuffer (block, 0, numFrames))
            throw fileError ("cannot write", target.name, "writing its temporary file failed (disk full?)");
    }

    void finish() override
    {
        // Has to precede commit(), which would otherwise put a file with an unfinished header in
        // place. No write() may follow, as the writer is now null.
        writer.reset(); // completes the header and closes the file
        temporary.commit();
    }

private:
    OutputTarget target;
    // Built from the member above, so it must stay declared after it. The writer, declared last,
    // is destroyed first and so closes the file before this object goes.
    SafeFileWrite temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

class BufferOutput : public AudioOutput
{
public:
    explicit BufferOutput (juce::AudioBuffer<float>& destinationToFill) : destination (destinationToFill)
    {
        destination.setSize (2, 0);
    }

    void write (const juce::AudioBuffer<float>& block, int numFrames) override
    {
        // With blocks of 512 frames the capacity goes 512, 1024, 2048: the third block needs 1536
        // and gets twice 1024.
        if (used + numFrames > destination.getNumSamples()) // grows by doubling: appending stays linear
            destination.setSize (2, juce::jmax (used + numFrames, 2 * destination.getNumSamples()), true, false, true);
        for (int channel = 0; channel < 2; ++channel)
            destination.copyFrom (channel, used, block, channel, 0, numFrames);
        used += numFrames;
    }

    // Cuts off the spare capacity, so that the buffer's length equals the frames written.
    void finish() override { destination.setSize (2, used, true, false, true); }

private:
    // Borrowed from the caller, so it must outlive this object.
    juce::AudioBuffer<float>& destination;
    int used = 0;
};
} // namespace

AudioFileKind audioFileKindFor (const juce::String& name, const SampleFormat& format)
{
    // Tested first because "-" has no extension and would be refused below.
    if (name == "-")
        return AudioFileKind::wav;

    const auto extension = juce::File::createFileWithoutCheckingPath (name).getFileExtension().toLowerCase();
    AudioFileKind kind;
    if (extension == ".wav" || extension == ".wave")
        kind = AudioFileKind::wav;
    else if (extension == ".aif" || extension == ".aiff")
        kind = AudioFileKind::aiff;
    else if (extension == ".flac")
        kind = AudioFileKind::flac;
    else
        throw UsageError (("output '" + name + "': unknown extension '" + extension + "' (use .wav, .aiff or .flac, or - for standard output)")
                              .toStdString());

    if (format.floatSamples && kind != AudioFileKind::wav)
        throw UsageError (("output '" + name + "': 32-bit float is written as WAV only; use .wav or drop --float").toStdString());
    return kind;
}

std::unique_ptr<AudioOutput> openAudioOutput (const OutputTarget& target, const SampleFormat& format, double sampleRate,
                                              std::optional<juce::int64> expectedFrames)
{
    if (target.toStandardOutput)
        return openStandardOutputWav (format, sampleRate, expectedFrames);
    return std::make_unique<FileOutput> (target, audioFileKindFor (target.name, format), format, sampleRate);
}

std::unique_ptr<AudioOutput> makeBufferOutput (juce::AudioBuffer<float>& destination)
{
    return std::make_unique<BufferOutput> (destination);
}
