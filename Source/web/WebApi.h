#pragma once

// The functions the page calls. Pointers cross as byte offsets into the module's memory; the
// page allocates what it passes in with the module's malloc.

/** A reverb instance with the two channel buffers the page writes its input into. */
struct QuellarReverb;
/** An audio file being read. */
struct QuellarReader;

extern "C" {

/** The parameters, rooms, controls and layout as one JSON object (see WebTables.h). */
const char* qr_tables_json();

/** A reverb as a new plug-in instance starts: the default room. */
QuellarReverb* qr_create();
void qr_destroy (QuellarReverb*);

/** Parameter `index` (its place in the table) in its own unit, as a host writes and reads it. */
void qr_set_value (QuellarReverb*, int index, float plainValue);
float qr_get_value (QuellarReverb*, int index);
void qr_load_room (QuellarReverb*, int room);

/** Back to a new instance's values without allocating; write the settings, then qr_reset. */
void qr_restart (QuellarReverb*);

/** Allocates the channel buffers and prepares the chain: call before audio runs. */
void qr_prepare (QuellarReverb*, double sampleRate, int maximumBlockSize);
void qr_reset (QuellarReverb*);

/** Channel 0 or 1's buffer of the prepared block size; null before prepare. */
float* qr_channel (QuellarReverb*, int channel);

/** Processes the first `numSamples` of both buffers in place: one host block. */
void qr_process (QuellarReverb*, int numSamples, int numInputChannels);

/** The tail quellar-render appends to the input at this rate, for the current settings. */
int qr_tail_samples (QuellarReverb*, double sampleRate);

/** quellar-render's demo phrase: its length, and the phrase into two buffers of that length. */
int qr_demo_frames (double sampleRate);
void qr_demo_write (double sampleRate, float* left, float* right);

/** Opens a WAV, AIFF or FLAC file of `fileSize` bytes whose bytes the page hands over through
    Module.readBytes (position, length, destination); null, and qr_reader_error says why, for a
    file quellar-render would refuse. qr_reader_note is empty or a warning to show. */
QuellarReader* qr_reader_open (double fileSize);
const char* qr_reader_error();
const char* qr_reader_note (QuellarReader*);
double qr_reader_rate (QuellarReader*);
int qr_reader_channels (QuellarReader*);
double qr_reader_frames (QuellarReader*);
/** The next frames into left (and right, for a stereo file); how many, 0 at the end, -1 for damaged data. */
int qr_reader_read (QuellarReader*, float* left, float* right, int frames);
void qr_reader_close (QuellarReader*);

/** `frames` stereo frames as 24-bit little-endian bytes, interleaved (6 per frame at `out`), as
    quellar-render's WAV writer makes them. */
void qr_encode_pcm24 (const float* left, const float* right, int frames, unsigned char* out);

} // extern "C"
