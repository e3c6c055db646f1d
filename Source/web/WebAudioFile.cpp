/*
 * Decodes an audio file that stays with the page, fetching bytes as JUCE's reader asks for them.
 * Opening picks a format, checks the rate and channel count, then compares the length in the
 * header with the bytes really there. What passes becomes a WebAudioFile, whose read hands out
 * consecutive frames up to that corrected length. The byte position in the stream and the frame
 * position in the WebAudioFile are separate.
 */
#include "WebAudioFile.h"
#include "PcmHeaders.h"
#include "RenderDefaults.h"

#include <emscripten.h>

// Copies up to `length` bytes of the file from `position` to `destination`; returns how many.
// The page reads them synchronously (FileReaderSync, in its render worker).
EM_JS (int, quellarReadFileBytes, (double position, int length, void* destination),
       { return Module.readBytes (position, length, destination); })

namespace
{
/** The page's file as a stream: each read asks the page for the bytes. */
class PageFileStream : public juce::InputStream
{
public:
    explicit PageFileStream (juce::int64 size) : totalLength (size) {}

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override { return position >= totalLength; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // Clamped to the file, so the position stays within 0 and the total length and the
        // subtraction in read cannot go negative.
        position = juce::jlimit<juce::int64> (0, totalLength, newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        const auto wanted = (int) juce::jmin<juce::int64> (maxBytes, totalLength - position);
        if (wanted <= 0)
            return 0;
        // The page's count is held to 0..wanted, so a wrong answer can neither move the position
        // backwards nor past the end. A short count is passed on as it is.
        const auto got = juce::jlimit (0, wanted, quellarReadFileBytes ((double) position, wanted, destination));
        position += got;
        return got;
    }

private:
    juce::int64 totalLength;
    juce::int64 position = 0;
};

std::string describeSeconds (juce::int64 frames, double rate)
{
    // Two decimals: 22050 frames at 44100 Hz give "0.50 s".
    return juce::String ((double) frames / rate, 2).toStdString() + " s";
}
} // namespace

WebAudioFile::WebAudioFile (std::unique_ptr<juce::AudioFormatReader> readerToUse, juce::int64 framesPresent)
    : reader (std::move (readerToUse)), frames (framesPresent)
{
}

std::unique_ptr<WebAudioFile> WebAudioFile::open (juce::int64 fileSize, std::string& error, std::string& note)
{
    error.clear();
    note.clear();
    if (fileSize <= 0)
    {
        error = "the file is empty";
        return nullptr;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The reader owns its stream, so it can outlive this function and the format manager.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::make_unique<PageFileStream> (fileSize)));
    if (reader == nullptr)
    {
        error = "not a WAV, AIFF or FLAC file this page can read";
        return nullptr;
    }

    // Before anything the header claims is believed: a damaged rate or length must not become
    // hours of work.
    if (! (reader->sampleRate >= renderdefaults::lowestRate && reader->sampleRate <= renderdefaults::highestRate))
    {
        error = "its sample rate " + std::to_string ((long long) reader->sampleRate) + " Hz is outside "
                + std::to_string ((int) renderdefaults::lowestRate) + " Hz to " + std::to_string ((int) renderdefaults::highestRate)
                + " Hz (a damaged header?)";
        return nullptr;
    }
    // WebAudioFile::read has two channel pointers to offer, so a third channel would index past
    // them.
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = std::to_string (reader->numChannels) + " channels; the reverb takes mono or stereo";
        return nullptr;
    }

    auto frames = reader->lengthInSamples;
    const auto format = reader->getFormatName();
    // A FLAC file is compressed and has no fixed number of bytes per frame, so its length cannot
    // be checked this way.
    if (format.startsWith ("WAV") || format.startsWith ("AIFF"))
    {
        // A second stream over the same file, so the search for the samples does not move the
        // reader's own position.
        PageFileStream stream (fileSize);
        const auto offset = findSampleDataOffset (stream);
        // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes.
        const auto bytesPerFrame = (juce::int64) reader->numChannels * reader->bitsPerSample / 8;
        if (offset && bytesPerFrame > 0)
        {
            // Whole frames after the offset; a partial last one is dropped. With 1000044 bytes,
            // offset 44 and 4 bytes per frame, 250000 are present. If the header promises 441000
            // at 44100 Hz, the note says 4.33 s of 10.00 s are missing and 5.67 s present.
            const auto present = juce::jmax<juce::int64> (0, (fileSize - *offset) / bytesPerFrame);
            if (present < frames)
            {
                note = "the file is truncated: " + describeSeconds (frames - present, reader->sampleRate) + " of the "
                       + describeSeconds (frames, reader->sampleRate) + " its header promises are missing; rendering the "
                       + describeSeconds (present, reader->sampleRate) + " present";
                frames = present;
            }
        }
    }
    // Tested after the cut, so a file that ends before its first whole frame is refused too.
    if (frames <= 0)
    {
        error = "the file holds no audio";
        return nullptr;
    }

    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<WebAudioFile> (new WebAudioFile (std::move (reader), frames));
}

int WebAudioFile::read (float* left, float* right, int count)
{
    // The remainder is taken in 64 bits; the result fits an int because it is at most `count`.
    const auto length = (int) juce::jmin<juce::int64> (count, frames - position);
    if (length <= 0)
        return 0;

    float* channels[] { left, right };
    // For a mono file the buffer has one channel and `right` is not touched.
    juce::AudioBuffer<float> destination (channels, numChannels(), length);
    // A failed read leaves the position where it was, so the next call would try the same frames
    // again.
    if (! reader->read (&destination, 0, length, position, true, true))
        return -1;
    position += length;
    return length;
}
