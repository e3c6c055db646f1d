/*
 * Puts a plain C interface over the reverb and the audio file reader, so the page can hold them as
 * opaque pointers that it must hand back to be deleted. Audio goes through two buffers owned by
 * the reverb handle: qr_prepare sizes them, qr_channel gives their addresses, and qr_process works
 * on them in place. The last open error, the demo phrase and the 24-bit writer are shared by the
 * whole module rather than kept per handle.
 */
#include "WebApi.h"
#include "DemoSignal.h"
#include "WebAudioFile.h"
#include "WebReverb.h"
#include "WebTables.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <emscripten.h>

#include <cstring>
#include <string>
#include <vector>

struct QuellarReverb
{
    WebReverb reverb;
    // Both have the same length, the block size given to the chain; they are empty until
    // qr_prepare.
    std::vector<float> left, right;
};

struct QuellarReader
{
    std::unique_ptr<WebAudioFile> file;
    // Kept beside the file because qr_reader_note returns a pointer into it, valid until the
    // reader is closed.
    std::string note; // what its opening warned of
};

namespace
{
// Each open clears and may rewrite this, so a pointer from qr_reader_error should be read before
// the next open.
std::string lastReaderError;

/** The demo phrase at `sampleRate`, made once for the rate last asked for: the page asks for its
    length, then for the phrase. */
const juce::AudioBuffer<float>& demoPhrase (double sampleRate)
{
    static double madeAt = 0.0;
    static juce::AudioBuffer<float> phrase;
    // Another rate overwrites the phrase in place, so the returned reference then shows the new
    // one.
    if (sampleRate != madeAt)
    {
        phrase = makeDemoSignal (sampleRate);
        madeAt = sampleRate;
    }
    return phrase;
}

/** quellar-render's WAV writer at 24 bits, made once: it writes each call's samples straight to
    its stream, which is emptied first, so the stream holds just those bytes (the header it writes
    on closing never comes). */
struct Pcm24Writer
{
    Pcm24Writer()
    {
        // On success the writer takes the stream over and deletes it, so `memory` stays usable
        // just as long as `writer` lives.
        std::unique_ptr<juce::OutputStream> stream (memory);
        // The rate goes into the header alone, which is thrown away, so it has no effect on the
        // sample bytes.
        const auto options = juce::AudioFormatWriterOptions {}.withSampleRate (48000.0).withNumChannels (2).withBitsPerSample (24);
        writer = juce::WavAudioFormat().createWriterFor (stream, options);
    }

    juce::MemoryOutputStream* memory = new juce::MemoryOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* qr_tables_json()
{
    // Static, so the returned pointer stays valid after the call.
    static const std::string json = tablesJson();
    return json.c_str();
}

EMSCRIPTEN_KEEPALIVE QuellarReverb* qr_create() { return new QuellarReverb(); }
EMSCRIPTEN_KEEPALIVE void qr_destroy (QuellarReverb* instance) { delete instance; }

EMSCRIPTEN_KEEPALIVE void qr_set_value (QuellarReverb* instance, int index, float plainValue)
{
    // A negative index must be stopped before the cast to an unsigned type; one past the table is
    // turned away by setValue.
    if (index >= 0)
        instance->reverb.setValue ((size_t) index, plainValue);
}

EMSCRIPTEN_KEEPALIVE float qr_get_value (QuellarReverb* instance, int index)
{
    return index >= 0 ? instance->reverb.getValue ((size_t) index) : 0.0f;
}

EMSCRIPTEN_KEEPALIVE void qr_load_room (QuellarReverb* instance, int room) { instance->reverb.loadRoom (room); }

EMSCRIPTEN_KEEPALIVE void qr_restart (QuellarReverb* instance) { instance->reverb.restartAsNew(); }

EMSCRIPTEN_KEEPALIVE void qr_prepare (QuellarReverb* instance, double sampleRate, int maximumBlockSize)
{
    // At least one sample, so that qr_channel never returns null once prepared.
    const auto size = (size_t) juce::jmax (1, maximumBlockSize);
    // Growing may move the storage: addresses taken from qr_channel earlier must be fetched again.
    instance->left.assign (size, 0.0f);
    instance->right.assign (size, 0.0f);
    instance->reverb.prepare (sampleRate, (int) size);
}

EMSCRIPTEN_KEEPALIVE void qr_reset (QuellarReverb* instance) { instance->reverb.reset(); }

EMSCRIPTEN_KEEPALIVE float* qr_channel (QuellarReverb* instance, int channel)
{
    auto& samples = channel == 0 ? instance->left : instance->right;
    return samples.empty() ? nullptr : samples.data();
}

EMSCRIPTEN_KEEPALIVE void qr_process (QuellarReverb* instance, int numSamples, int numInputChannels)
{
    // Samples beyond the buffers are dropped: prepared for 128, a call for 200 processes 128.
    // Before qr_prepare the length is 0.
    const auto length = juce::jlimit (0, (int) instance->left.size(), numSamples);
    instance->reverb.process (instance->left.data(), instance->right.data(), length, numInputChannels);
}

EMSCRIPTEN_KEEPALIVE int qr_tail_samples (QuellarReverb* instance, double sampleRate)
{
    // A cut-off written since the last block, reset or prepare is not in these settings yet.
    return juce::roundToInt (instance->reverb.tailSeconds() * sampleRate);
}

EMSCRIPTEN_KEEPALIVE int qr_demo_frames (double sampleRate) { return demoPhrase (sampleRate).getNumSamples(); }

EMSCRIPTEN_KEEPALIVE void qr_demo_write (double sampleRate, float* left, float* right)
{
    const auto& demo = demoPhrase (sampleRate);
    std::memcpy (left, demo.getReadPointer (0), sizeof (float) * (size_t) demo.getNumSamples());
    // A mono phrase goes to both sides.
    std::memcpy (right, demo.getReadPointer (demo.getNumChannels() > 1 ? 1 : 0), sizeof (float) * (size_t) demo.getNumSamples());
}

EMSCRIPTEN_KEEPALIVE QuellarReader* qr_reader_open (double fileSize)
{
    std::string note;
    auto file = WebAudioFile::open ((juce::int64) fileSize, lastReaderError, note);
    if (file == nullptr)
        return nullptr;
    return new QuellarReader { std::move (file), note };
}

EMSCRIPTEN_KEEPALIVE const char* qr_reader_error() { return lastReaderError.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* qr_reader_note (QuellarReader* open) { return open->note.c_str(); }
EMSCRIPTEN_KEEPALIVE double qr_reader_rate (QuellarReader* open) { return open->file->sampleRate(); }
EMSCRIPTEN_KEEPALIVE int qr_reader_channels (QuellarReader* open) { return open->file->numChannels(); }
EMSCRIPTEN_KEEPALIVE double qr_reader_frames (QuellarReader* open) { return (double) open->file->numFrames(); }

EMSCRIPTEN_KEEPALIVE int qr_reader_read (QuellarReader* open, float* left, float* right, int frames)
{
    return open->file->read (left, right, frames);
}

EMSCRIPTEN_KEEPALIVE void qr_reader_close (QuellarReader* open) { delete open; }

/** Stereo 24-bit little-endian samples, interleaved, as the renderer's WAV writer turns floats
    into them: the writer itself does the work, its header left out. */
EMSCRIPTEN_KEEPALIVE void qr_encode_pcm24 (const float* left, const float* right, int frames, unsigned char* out)
{
    static Pcm24Writer pcm24;
    if (pcm24.writer == nullptr)
        return;

    // Drops the header or the previous call's samples, so the data copied out starts at this
    // call's first frame.
    pcm24.memory->reset();
    // The buffer refers to the caller's samples without copying them, and its constructor wants
    // non-const pointers; the writer just reads them.
    float* channels[] { const_cast<float*> (left), const_cast<float*> (right) };
    pcm24.writer->writeFromAudioSampleBuffer (juce::AudioBuffer<float> (channels, 2, frames), 0, frames);
    // Two channels of 3 bytes make 6 per frame, so 100 frames fill at most 600 bytes of `out`.
    std::memcpy (out, pcm24.memory->getData(), juce::jmin (pcm24.memory->getDataSize(), (size_t) frames * 6));
}

} // extern "C"
