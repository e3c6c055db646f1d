/*
 * Reads whole audio files into memory and writes WAV and PNG files so that a target is replaced
 * only by a finished file. Both writers pass a lambda to writeThroughTemporary, which checks the
 * target, opens a temporary stream, runs the lambda, closes the stream and then renames. Failures
 * surface as std::runtime_error built by fileError.
 */
#include "AudioFiles.h"

#include <functional>
#include <stdexcept>

namespace
{
// Builds the exception without throwing it; callers write `throw` themselves. The text reads like:
// cannot write '/tmp/a.wav': it is a folder.
std::runtime_error fileError (const juce::String& what, const juce::File& file, const juce::String& reason)
{
    return std::runtime_error ((what + " '" + file.getFullPathName() + "': " + reason).toStdString());
}

/** `write` may take the stream over (audio writers own theirs); it returns false on failure. */
using StreamWriter = std::function<bool (std::unique_ptr<juce::FileOutputStream>&)>;

void writeThroughTemporary (const juce::File& target, const StreamWriter& write)
{
    // Done first so that a bad target is reported with its own reason, not as a failed temporary
    // file.
    checkWritable (target);

    // Created beside the target, so the final step is a rename within one folder. Its destructor
    // deletes the temporary file if an exception leaves early.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // This scope must end before the rename: it closes the stream if `write` has not taken it
        // over.
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk() || ! write (stream))
            throw fileError ("cannot write", target, "writing its temporary file failed");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        throw fileError ("cannot write", target, "renaming the finished temporary file failed");
}
} // namespace

LoadedAudio readAudioFile (const juce::File& file)
{
    if (! file.existsAsFile())
        throw fileError ("cannot open input", file, "no such file");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw fileError ("cannot read input", file, "not a WAV, AIFF or FLAC file this tool can read");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw fileError ("cannot render input", file,
                         juce::String (reader->numChannels) + " channels; the reverb takes mono or stereo");

    // Lengths are cast to int below, so anything above 1,073,741,823 samples is turned away before
    // the buffer is sized.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        throw fileError ("cannot render input", file, "too long");

    LoadedAudio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true))
        throw fileError ("cannot read input", file, "the audio data is damaged");

    return audio;
}

// Tests folders only; missing permission or a full disk shows up later, when the write itself
// fails.
void checkWritable (const juce::File& target)
{
    if (target.isDirectory())
        throw fileError ("cannot write", target, "it is a folder");
    if (! target.getParentDirectory().isDirectory())
        throw fileError ("cannot write", target, "its folder does not exist");
}

void writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate, bool floatSamples)
{
    writeThroughTemporary (target,
                           [&] (std::unique_ptr<juce::FileOutputStream>& stream)
                           {
                               juce::WavAudioFormat wav;
                               // The writer gets a raw pointer while `stream` still owns the
                               // object. If no writer is made, `stream` stays the owner and frees
                               // it; ownership is given up only after the null test, so the object
                               // is deleted exactly once.
                               std::unique_ptr<juce::AudioFormatWriter> writer (
                                   wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(),
                                                        floatSamples ? 32 : 24, {}, 0));
                               if (writer == nullptr)
                                   return false;
                               stream.release(); // the writer owns it now

                               const auto ok = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
                               // Must happen before the lambda returns, because
                               // writeThroughTemporary renames the file right afterwards.
                               writer.reset(); // completes the header and closes the file
                               return ok;
                           });
}

void writePng (const juce::File& target, const juce::Image& image)
{
    writeThroughTemporary (target,
                           [&] (std::unique_ptr<juce::FileOutputStream>& stream)
                           {
                               juce::PNGImageFormat png;
                               if (! png.writeImageToStream (image, *stream))
                                   return false;
                               // Output is buffered, so a failed disk write may show in the status
                               // only after the flush.
                               stream->flush();
                               return stream->getStatus().wasOk();
                           });
}
