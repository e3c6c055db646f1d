/*
 * Writes a stereo WAV to standard output as it is rendered. The header leaves in the constructor,
 * before the first block, and cannot be corrected later, so its lengths come from the expected
 * frame count or are marked unknown. write() converts each block to interleaved little-endian
 * samples and writeBytes() sends them on.
 */
#include "StandardOutputWav.h"
#include "Errors.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace
{
constexpr juce::uint32 unknownLength = 0xffffffff;

class StandardOutputWav : public AudioOutput
{
public:
    // A frame is two samples: 4 bytes at 16 bits, 6 at 24 and 8 for float.
    StandardOutputWav (const SampleFormat& sampleFormat, double sampleRate, std::optional<juce::int64> expectedFrames)
        : format (sampleFormat), bytesPerFrame (2 * (format.floatSamples ? 4 : format.bitsPerSample / 8))
    {
        writeHeader (sampleRate, expectedFrames);
    }

    void write (const juce::AudioBuffer<float>& block, int numFrames) override
    {
        bytes.resize ((size_t) (numFrames * bytesPerFrame));
        using namespace juce;
        if (format.floatSamples)
            interleave<AudioData::Float32> (block, numFrames);
        else if (format.bitsPerSample == 16)
            interleave<AudioData::Int16> (block, numFrames);
        else
            interleave<AudioData::Int24> (block, numFrames);
        writeBytes (bytes.data(), bytes.size());
    }

    // Each write() has already sent its bytes and the header is final, so nothing is left to do.
    void finish() override {}

private:
    template <typename SampleType>
    void interleave (const juce::AudioBuffer<float>& block, int numFrames)
    {
        using namespace juce;
        using Source = AudioData::Format<AudioData::Float32, AudioData::NativeEndian>;
        using Destination = AudioData::Format<SampleType, AudioData::LittleEndian>;
        using Interleaved = AudioData::InterleavedDest<Destination>;
        AudioData::interleaveSamples (AudioData::NonInterleavedSource<Source> { block.getArrayOfReadPointers(), 2 },
                                      Interleaved { reinterpret_cast<typename Interleaved::DataType> (bytes.data()), 2 }, numFrames);
    }

    void writeHeader (double sampleRate, std::optional<juce::int64> expectedFrames)
    {
        const auto dataBytes = (juce::uint64) expectedFrames.value_or (0) * (juce::uint64) bytesPerFrame;
        // The RIFF length counts the 36 header bytes after it as well as the samples: 48000 frames
        // of 4 bytes give 192000 and 192036. An unknown length, or one too large for 32 bits, puts
        // the largest value in both fields.
        const auto fits = expectedFrames && dataBytes + 36 < unknownLength;
        const auto bits = format.floatSamples ? 32 : format.bitsPerSample;

        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        header.writeInt ((int) (fits ? (juce::uint32) dataBytes + 36 : unknownLength));
        header.write ("WAVEfmt ", 8);
        header.writeInt (16);
        // Format tag 3 is IEEE float, 1 is integer PCM.
        header.writeShort (format.floatSamples ? 3 : 1);
        header.writeShort (2);
        header.writeInt ((int) sampleRate);
        header.writeInt ((int) sampleRate * bytesPerFrame);
        header.writeShort ((short) bytesPerFrame);
        header.writeShort ((short) bits);
        header.write ("data", 4);
        header.writeInt ((int) (fits ? (juce::uint32) dataBytes : unknownLength));
        writeBytes (header.getData(), header.getDataSize());
    }

    void writeBytes (const void* data, size_t size)
    {
        const auto* remaining = static_cast<const char*> (data);
        while (size > 0)
        {
            // A pipe may take only part of the data, so the loop goes on with what remains; a call
            // broken off by a signal is repeated.
            const auto written = ::write (STDOUT_FILENO, remaining, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw fileError ("cannot write", "-", "standard output was closed");
            remaining += written;
            size -= (size_t) written;
        }
    }

    SampleFormat format;
    int bytesPerFrame;
    std::vector<char> bytes;
};
} // namespace

std::unique_ptr<AudioOutput> openStandardOutputWav (const SampleFormat& format, double sampleRate, std::optional<juce::int64> expectedFrames)
{
    return std::make_unique<StandardOutputWav> (format, sampleRate, expectedFrames);
}
