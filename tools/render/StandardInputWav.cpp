/*
 * Reads WAV audio from standard input with forward reads only. openStandardInputWav() parses the
 * header through one stream object and refuses formats the reader cannot convert; StandardInputWav
 * then continues through another. That works because both read the same descriptor and buffer
 * nothing, so the second starts where the header ended. read() fetches whole frames, converts them
 * to float and, where the header gave a length, holds the data to it.
 */
#include "StandardInputWav.h"
#include "Errors.h"
#include "Messages.h"
#include "PcmHeaders.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace
{
const juce::String standardInput = "standard input";

/** Standard input as a forward-only stream. */
class StandardInputStream : public juce::InputStream
{
public:
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return ended; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    int read (void* destination, int numBytes) override
    {
        auto* bytes = static_cast<char*> (destination);
        int got = 0;
        // A pipe may hand over fewer bytes than asked for, so reading goes on until the request is
        // filled or the stream ends. A read broken off by a signal is tried again; other errors
        // count as the end.
        while (got < numBytes && ! ended)
        {
            const auto result = ::read (STDIN_FILENO, bytes + got, (size_t) (numBytes - got));
            if (result > 0)
                got += (int) result;
            else if (result == 0 || errno != EINTR)
                ended = true;
        }
        position += got;
        return got;
    }

private:
    juce::int64 position = 0;
    bool ended = false;
};

class StandardInputWav : public AudioInput
{
public:
    StandardInputWav (const WavFormat& wavFormat, Truncation truncationPolicy)
        : format (wavFormat), truncation (truncationPolicy), bytesPerFrame (format.numChannels * format.bitsPerSample / 8)
    {
        name = standardInput;
        sampleRate = format.sampleRate;
        numChannels = format.numChannels;
        // Rounds down to whole frames. With no length given, numFrames stays empty and the audio
        // lasts until the stream ends.
        if (format.dataBytes)
            numFrames = (juce::int64) (*format.dataBytes / (juce::uint64) bytesPerFrame);
    }

    int read (juce::AudioBuffer<float>& block, int count) override
    {
        // Stops at the promised length, so chunks that follow the samples are not played as audio.
        // Once all frames are read, count is 0 and so is the result.
        if (numFrames)
            count = (int) juce::jmin<juce::int64> (count, *numFrames - framesRead);

        bytes.resize ((size_t) (count * bytesPerFrame));
        // A frame cut off at the end is dropped: 10 bytes of 4-byte frames give 2.
        const auto got = stream.read (bytes.data(), count * bytesPerFrame) / bytesPerFrame;
        convert (block, got);
        framesRead += got;

        if (got < count && numFrames)
            reportTruncation();
        return got;
    }

private:
    template <typename SampleType>
    void deinterleave (juce::AudioBuffer<float>& block, int count) const
    {
        using namespace juce;
        using Source = AudioData::Format<SampleType, AudioData::LittleEndian>;
        using Destination = AudioData::Format<AudioData::Float32, AudioData::NativeEndian>;
        using Interleaved = AudioData::InterleavedSource<Source>;
        AudioData::deinterleaveSamples (Interleaved { reinterpret_cast<typename Interleaved::DataType> (bytes.data()), numChannels },
                                        AudioData::NonInterleavedDest<Destination> { block.getArrayOfWritePointers(), numChannels },
                                        count);
    }

    // The last branch is 8-bit, which WAV stores unsigned; openStandardInputWav() has let no other
    // size through.
    void convert (juce::AudioBuffer<float>& block, int count) const
    {
        using namespace juce;
        if (format.floatSamples)
            deinterleave<AudioData::Float32> (block, count);
        else if (format.bitsPerSample == 16)
            deinterleave<AudioData::Int16> (block, count);
        else if (format.bitsPerSample == 24)
            deinterleave<AudioData::Int24> (block, count);
        else if (format.bitsPerSample == 32)
            deinterleave<AudioData::Int32> (block, count);
        else
            deinterleave<AudioData::UInt8> (block, count);
    }

    void reportTruncation()
    {
        const auto missing = describeLength (*numFrames - framesRead, sampleRate);
        const auto said = describeLength (*numFrames, sampleRate);
        if (truncation == Truncation::refuse)
            throw fileError ("cannot read input", name,
                             "truncated: " + missing + " of the " + said + " its header promises are missing (--allow-truncated renders the rest)");
        printWarning ("standard input was truncated: " + missing + " of the " + said + " its header promised were missing");
        // With the length set to what arrived, the next read() asks for 0 frames, so the warning
        // is printed once.
        numFrames = framesRead;
    }

    // Declared before bytesPerFrame, whose initialiser reads it: two channels of 24 bits give 6
    // bytes.
    WavFormat format;
    Truncation truncation;
    int bytesPerFrame;
    StandardInputStream stream;
    std::vector<char> bytes;
    juce::int64 framesRead = 0;
};
} // namespace

std::unique_ptr<AudioInput> openStandardInputWav (Truncation truncation)
{
    StandardInputStream header;
    WavFormat format;
    try
    {
        format = readWavHeader (header);
    }
    catch (const std::exception& error)
    {
        throw fileError ("cannot read input", standardInput, error.what());
    }

    checkSampleRate (format.sampleRate, standardInput);
    if (format.numChannels < 1 || format.numChannels > 2)
        throw fileError ("cannot render input", standardInput, juce::String (format.numChannels) + " channels; the reverb takes mono or stereo");
    const auto bits = format.bitsPerSample;
    // Float is accepted at 32 bits only, because convert() looks at the float flag before the
    // size.
    if (format.floatSamples ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        throw fileError ("cannot read input", standardInput, juce::String (bits) + "-bit samples of this kind are not read");

    return std::make_unique<StandardInputWav> (format, truncation);
}
