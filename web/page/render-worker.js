// The offline render, in a worker of its own so the page never waits for it. It renders as
// quellar-render does: the input in blocks of the renderer's size, then the whole tail the
// reverb reports, each block read, processed and encoded before the next, into parts of a Blob:
// memory stays the same for any length.
//
// WAV, AIFF and FLAC files are read by the module's copy of the renderer's reader, from bytes
// fetched on request with FileReaderSync, so the samples are exactly the ones quellar-render
// reads. Any other format (MP3, Ogg, AAC...) only the browser can decode, and only whole, on the
// page (decodeAudioData does not exist in workers): the page sends those samples here, decoded at
// its audio context's rate, and the render streams from them.

import { instantiateReverbModule, readTables } from './module-loader.js';
import { FileByteSource, claimedWavRate, isReaderFormat } from './file-byte-source.js';
import { applyRoomAndWrites } from './room-and-writes.js';
import { fitsInWav, sampleFormats, wavHeader } from './wav-file.js';

let demoRate = 0; // quellar-render --demo's rate, from the module's tables
let inputLimit = 0; // the loudest sample the reverb takes, from the module's tables
const chunkFrames = 1 << 15;
const littleEndian = new Uint8Array (new Uint16Array ([1]).buffer)[0] === 1;

let module = null;
let byteSource = null;

class RenderError extends Error {}

/** A WAV, AIFF or FLAC file through the module's reader. */
class ReaderInput
{
    constructor (file)
    {
        byteSource = new FileByteSource (file);
        this.handle = module._qr_reader_open (file.size);
        if (this.handle === 0)
            throw new RenderError (module.UTF8ToString (module._qr_reader_error()));
        this.sampleRate = module._qr_reader_rate (this.handle);
        this.channels = module._qr_reader_channels (this.handle);
        this.frames = module._qr_reader_frames (this.handle);
        this.note = module.UTF8ToString (module._qr_reader_note (this.handle));
    }

    read (left, right, count)
    {
        const got = module._qr_reader_read (this.handle, left, right, count);
        if (got < 0)
            throw new RenderError ('its audio data is damaged');
        return got;
    }

    close()
    {
        module._qr_reader_close (this.handle);
        byteSource = null;
    }
}

/** Samples already decoded: by the browser on the page, or the module's demo phrase. */
class SampleInput
{
    constructor (sampleRate, channels)
    {
        this.sampleRate = sampleRate;
        this.channelData = channels;
        this.channels = channels.length;
        this.frames = channels[0].length;
        this.position = 0;
        this.note = '';
    }

    read (left, right, count)
    {
        const length = Math.min (count, this.frames - this.position);
        const heap = module.HEAPF32;
        heap.set (this.channelData[0].subarray (this.position, this.position + length), left >> 2);
        if (this.channels > 1)
            heap.set (this.channelData[1].subarray (this.position, this.position + length), right >> 2);
        this.position += length;
        return length;
    }

    close() {}
}

function demoInput()
{
    const frames = module._qr_demo_frames (demoRate);
    const left = module._malloc (4 * frames), right = module._malloc (4 * frames);
    module._qr_demo_write (demoRate, left, right);
    const channels = [module.HEAPF32.slice (left >> 2, (left >> 2) + frames), module.HEAPF32.slice (right >> 2, (right >> 2) + frames)];
    module._free (left);
    module._free (right);
    return new SampleInput (demoRate, channels);
}

function openInput (input)
{
    if (input.kind === 'file')
    {
        if (input.file.size === 0)
            throw new RenderError ('the file is empty');
        return new ReaderInput (input.file);
    }
    if (input.kind === 'decoded')
        return new SampleInput (input.sampleRate, input.channels);
    return demoInput();
}

/** What the page can say about a file before rendering it: how the module reads it, or why not. */
function probe (file)
{
    if (file.size === 0)
        return { readable: false, message: 'the file is empty' };
    const head = new FileByteSource (file).head (4096);
    if (! isReaderFormat (head))
        return { readable: false, needsBrowser: true };
    let input = null;
    try
    {
        input = new ReaderInput (file);
        return { readable: true, sampleRate: input.sampleRate, channels: input.channels, frames: input.frames, note: input.note,
                 oddSamples: scanSamples (input) };
    }
    catch (error)
    {
        if (! (error instanceof RenderError))
            throw error;
        // A reader that does not take a WAV file at all says only that: the header's rate may say why.
        const rate = claimedWavRate (head);
        const unreadable = /^not a /.test (error.message) && rate !== null;
        return { readable: false, message: error.message + (unreadable ? ` (its header claims ${rate} Hz)` : '') };
    }
    finally
    {
        input?.close();
    }
}

/** Reads the whole input once, counting the samples the reverb will not take as they are. */
function scanSamples (input)
{
    const frames = 1 << 16;
    const left = module._malloc (4 * frames), right = module._malloc (4 * frames);
    const counts = { notNumbers: 0, beyondLimit: 0 };
    try
    {
        for (let got = input.read (left, right, frames); got > 0; got = input.read (left, right, frames))
        {
            countOddSamples (module.HEAPF32, left, got, counts);
            if (input.channels > 1)
                countOddSamples (module.HEAPF32, right, got, counts);
        }
    }
    finally
    {
        module._free (left);
        module._free (right);
    }
    return counts;
}

/** Counts of input samples the reverb will not take as they are. */
function countOddSamples (heap, pointer, length, counts)
{
    const start = pointer >> 2;
    for (let i = start; i < start + length; ++i)
    {
        const x = heap[i];
        if (x !== x || x === Infinity || x === -Infinity)
            ++counts.notNumbers;
        else if (x > inputLimit || x < -inputLimit)
            ++counts.beyondLimit;
    }
}

/** The output in chunks of whole frames, each handed to the Blob's parts when full. */
class ChunkedWav
{
    constructor (format)
    {
        this.format = format;
        this.bytesPerFrame = sampleFormats[format].bytesPerFrame;
        this.chunk = new Uint8Array (chunkFrames * this.bytesPerFrame);
        this.floats = new Float32Array (this.chunk.buffer);
        this.framesInChunk = 0;
        this.parts = [];
        this.frames = 0;
        this.overFullScale = 0;
        this.peak = 0;
    }

    /** Appends `length` frames from the module's two channel buffers; `encoded` holds room for
        a block of 24-bit bytes. */
    append (left, right, length, encoded)
    {
        let done = 0;
        while (done < length)
        {
            const count = Math.min (length - done, chunkFrames - this.framesInChunk);
            this.appendPart (left + 4 * done, right + 4 * done, count, encoded);
            done += count;
            if (this.framesInChunk === chunkFrames)
                this.flush();
        }
        this.frames += length;
    }

    appendPart (left, right, count, encoded)
    {
        const heap = module.HEAPF32;
        const l = left >> 2, r = right >> 2;
        for (let i = 0; i < count; ++i)
        {
            const a = Math.abs (heap[l + i]), b = Math.abs (heap[r + i]);
            this.peak = Math.max (this.peak, a, b);
            this.overFullScale += (a > 1 ? 1 : 0) + (b > 1 ? 1 : 0);
        }

        const at = this.framesInChunk;
        if (this.format === 'pcm24')
        {
            module._qr_encode_pcm24 (left, right, count, encoded);
            this.chunk.set (module.HEAPU8.subarray (encoded, encoded + 6 * count), 6 * at);
        }
        else if (littleEndian)
        {
            for (let i = 0; i < count; ++i)
            {
                this.floats[2 * (at + i)] = heap[l + i];
                this.floats[2 * (at + i) + 1] = heap[r + i];
            }
        }
        else
        {
            const view = new DataView (this.chunk.buffer);
            for (let i = 0; i < count; ++i)
            {
                view.setFloat32 (8 * (at + i), heap[l + i], true);
                view.setFloat32 (8 * (at + i) + 4, heap[r + i], true);
            }
        }
        this.framesInChunk += count;
    }

    flush()
    {
        if (this.framesInChunk > 0)
            this.parts.push (new Blob ([this.chunk.subarray (0, this.framesInChunk * this.bytesPerFrame)]));
        this.framesInChunk = 0;
    }

    finish (sampleRate)
    {
        this.flush();
        return new Blob ([wavHeader (this.format, sampleRate, this.frames), ...this.parts], { type: 'audio/wav' });
    }
}

function describeCount (count, what)
{
    return count === 1 ? `1 ${what}` : `${count} ${what}s`;
}

function render (job, post)
{
    const input = openInput (job.input);
    const reverb = module._qr_create();
    const encoded = module._malloc (6 * job.blockSize);
    try
    {
        applyRoomAndWrites (module, reverb, job.roomIndex, job.room, job.writes);
        module._qr_prepare (reverb, input.sampleRate, job.blockSize);
        const tail = module._qr_tail_samples (reverb, input.sampleRate);
        const total = input.frames + tail;
        if (! fitsInWav (job.format, total))
            throw new RenderError (`the render would be ${Math.round (total / input.sampleRate / 60)} minutes long: too long for one WAV file of ${sampleFormats[job.format].describe} (4 GB)`);

        const left = module._qr_channel (reverb, 0), right = module._qr_channel (reverb, 1);
        const output = new ChunkedWav (job.format);
        const counts = { notNumbers: 0, beyondLimit: 0 };
        const { blockSize } = job;
        let inputEnded = false, tailLeft = tail, lastProgress = 0;

        // Blocks fall where they would in one long buffer: full blocks from the input while it
        // lasts, then from the tail, a shorter one only at the very end.
        for (;;)
        {
            const heap = module.HEAPF32;
            heap.fill (0, left >> 2, (left >> 2) + blockSize);
            heap.fill (0, right >> 2, (right >> 2) + blockSize);
            let fromInput = 0;
            while (! inputEnded && fromInput < blockSize)
            {
                const got = input.read (left + 4 * fromInput, right + 4 * fromInput, blockSize - fromInput);
                fromInput += got;
                inputEnded = got === 0;
            }
            inputEnded = inputEnded || fromInput < blockSize;
            countOddSamples (module.HEAPF32, left, fromInput, counts);
            if (input.channels > 1)
                countOddSamples (module.HEAPF32, right, fromInput, counts);

            const fromTail = Math.min (blockSize - fromInput, tailLeft);
            tailLeft -= fromTail;
            const length = fromInput + fromTail;
            if (length === 0)
                break;

            module._qr_process (reverb, length, input.channels);
            output.append (left, right, length, encoded);

            const now = performance.now();
            if (now - lastProgress > 100)
            {
                lastProgress = now;
                post ({ type: 'progress', id: job.id, done: output.frames, total });
            }
        }

        const notes = [];
        if (input.note)
            notes.push (input.note);
        if (counts.notNumbers > 0)
            notes.push (`the input holds ${describeCount (counts.notNumbers, 'sample')} that ${counts.notNumbers === 1 ? 'is' : 'are'} not a number (NaN or infinite); the reverb took ${counts.notNumbers === 1 ? 'it' : 'them'} as silence`);
        if (counts.beyondLimit > 0)
            notes.push (`the input holds ${describeCount (counts.beyondLimit, 'sample')} beyond ±${inputLimit} (60 dB above full scale); the reverb limited ${counts.beyondLimit === 1 ? 'it' : 'them'} to ±${inputLimit}`);
        if (job.format === 'pcm24' && output.overFullScale > 0)
            notes.push (`${describeCount (output.overFullScale, 'sample')} clipped at 24 bits (peak ${output.peak.toFixed (2)}, +${(20 * Math.log10 (output.peak)).toFixed (1)} dBFS): choose 32-bit float, or lower OUT`);

        post ({ type: 'progress', id: job.id, done: output.frames, total });
        return { blob: output.finish (input.sampleRate), frames: output.frames, tail, sampleRate: input.sampleRate, channels: input.channels, notes };
    }
    finally
    {
        module._free (encoded);
        module._qr_destroy (reverb);
        input.close();
    }
}

self.onmessage = async (event) =>
{
    const message = event.data;
    const post = (reply) => self.postMessage (reply);
    try
    {
        if (message.type === 'init')
        {
            module = await instantiateReverbModule (message.wasmModule, {
                readBytes: (position, length, destination) => byteSource.read (position, length, module.HEAPU8, destination),
            });
            const tables = readTables (module);
            inputLimit = tables.limits.maximumInputLevel;
            demoRate = tables.renderOptions.demoRate;
            post ({ type: 'initialised' });
        }
        else if (message.type === 'probe')
            post ({ type: 'probed', id: message.id, result: probe (message.file) });
        else if (message.type === 'render')
            post ({ type: 'rendered', id: message.id, result: render (message, post) });
    }
    catch (error)
    {
        const known = error instanceof RenderError;
        post ({ type: 'failed', id: message.id, message: known ? error.message : 'the render stopped: ' + (error?.message ?? error) });
    }
};
