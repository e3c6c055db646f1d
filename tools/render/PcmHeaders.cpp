/*
 * Walks the chunks of audio file headers to find where the samples start. readWavHeader only reads
 * forward, so it can work on a pipe; it collects the format on the way and returns with the stream
 * at the first sample. findSampleDataOffset seeks from chunk to chunk instead, also handles
 * big-endian FORM files, and reports a byte position without looking at the format.
 */
#include "PcmHeaders.h"

#include <stdexcept>

namespace
{
constexpr juce::uint32 unknownLength = 0xffffffff;

// Reads and discards instead of seeking, so the stream need not be seekable. A count of zero or
// less succeeds at once; false means the stream ended first.
bool skip (juce::InputStream& stream, juce::int64 numBytes)
{
    char scrap[4096];
    while (numBytes > 0)
    {
        const auto got = stream.read (scrap, (int) juce::jmin<juce::int64> (numBytes, (juce::int64) sizeof (scrap)));
        if (got <= 0)
            return false;
        numBytes -= got;
    }
    return true;
}

juce::String fourCharacters (juce::InputStream& stream)
{
    char id[4] {};
    // A short read gives an empty string, which readWavHeader takes as the end of the stream.
    if (stream.read (id, 4) != 4)
        return {};
    return juce::String (id, 4);
}

std::runtime_error headerError (const juce::String& reason) { return std::runtime_error (reason.toStdString()); }
} // namespace

WavFormat readWavHeader (juce::InputStream& stream)
{
    const auto riff = fourCharacters (stream);
    stream.readInt(); // the whole file's length: often unknown in a stream
    if ((riff != "RIFF" && riff != "RF64") || fourCharacters (stream) != "WAVE")
        throw headerError ("not a WAV stream");

    WavFormat format;
    std::optional<juce::uint64> longDataLength;
    for (;;)
    {
        const auto id = fourCharacters (stream);
        if (id.isEmpty())
            throw headerError ("the WAV stream ends before its samples");
        const auto length = (juce::uint32) stream.readInt();
        // A 5-byte chunk occupies 6 bytes in the stream. The 64-bit sum cannot wrap, even for a
        // length of 0xffffffff.
        const auto padded = (juce::int64) length + (length & 1);

        if (id == "fmt ")
        {
            const auto tag = (juce::uint16) stream.readShort();
            format.numChannels = stream.readShort();
            format.sampleRate = (double) (juce::uint32) stream.readInt();
            stream.readInt();   // bytes per second
            stream.readShort(); // bytes per frame
            format.bitsPerSample = stream.readShort();
            auto subformat = tag;
            auto read = (juce::int64) 16;
            // Tag 0xfffe marks the extensible format, where the real code, 1 for integer PCM or 3
            // for float, opens the subformat field further on.
            if (tag == 0xfffe && length >= 40)
            {
                stream.readShort(); // extension size
                stream.readShort(); // valid bits
                stream.readInt();   // channel mask
                subformat = (juce::uint16) stream.readShort();
                read = 24;
            }
            if (subformat != 1 && subformat != 3)
                throw headerError ("a WAV stream in a compressed format (" + juce::String (subformat) + ")");
            format.floatSamples = subformat == 3;
            if (! skip (stream, padded - read))
                throw headerError ("the WAV stream ends inside its header");
        }
        else if (id == "ds64")
        {
            stream.readInt64(); // the whole file
            // Kept for the data chunk, whose own 32-bit length field cannot express 4 GiB or more.
            longDataLength = (juce::uint64) stream.readInt64();
            if (! skip (stream, padded - 16))
                throw headerError ("the WAV stream ends inside its header");
        }
        else if (id == "data")
        {
            // The format must come first, because this branch returns at the samples and reads no
            // later chunk.
            if (format.numChannels == 0)
                throw headerError ("the WAV stream has samples before its format");
            // The 64-bit length wins when there is one. Otherwise 0 and 0xffffffff both count as a
            // length the writer did not know, and dataBytes is not assigned.
            if (longDataLength)
                format.dataBytes = longDataLength;
            else if (length != unknownLength && length != 0)
                format.dataBytes = length;
            return format;
        }
        else if (! skip (stream, padded))
            throw headerError ("the WAV stream ends inside its header");
    }
}

std::optional<juce::int64> findSampleDataOffset (juce::InputStream& stream)
{
    const auto container = fourCharacters (stream);
    const auto bigEndian = container == "FORM";
    if (container != "RIFF" && container != "RF64" && ! bigEndian)
        return {};
    stream.readInt();
    fourCharacters (stream); // WAVE, AIFF or AIFC

    while (! stream.isExhausted())
    {
        const auto id = fourCharacters (stream);
        const auto length = (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
        // Taken just after the chunk's ID and length, so adding the length gives the end of its
        // contents.
        const auto start = stream.getPosition();

        if (id == "data" && ! bigEndian)
            return start;
        // With an offset field of 0 the samples begin 8 bytes past start; a larger offset moves
        // them further on.
        if (id == "SSND" && bigEndian)
            return start + 8 + (juce::uint32) stream.readIntBigEndian(); // after the offset and block-size fields

        if (! stream.setPosition (start + (juce::int64) length + (length & 1))) // chunks are padded to even lengths
            return {};
    }
    return {};
}
