// WAV files for the tests: made from samples (PCM 16, float 32, or a bare header with any rate),
// and read back into their format and samples.

/** A WAV file of `channels` (arrays of samples) at `rate`: 'float32' or 'pcm16'. `rate` is
    written as given, so a test can claim 0 Hz or 4 GHz. */
export function makeWav ({ channels, rate, format = 'float32' })
{
    const float = format === 'float32';
    const bytesPerSample = float ? 4 : 2;
    const frames = channels[0].length;
    const dataSize = frames * channels.length * bytesPerSample;
    const buffer = Buffer.alloc (44 + dataSize);
    buffer.write ('RIFF', 0, 'latin1');
    buffer.writeUInt32LE (36 + dataSize, 4);
    buffer.write ('WAVE', 8, 'latin1');
    buffer.write ('fmt ', 12, 'latin1');
    buffer.writeUInt32LE (16, 16);
    buffer.writeUInt16LE (float ? 3 : 1, 20);
    buffer.writeUInt16LE (channels.length, 22);
    buffer.writeUInt32LE (rate >>> 0, 24);
    buffer.writeUInt32LE (((rate * channels.length * bytesPerSample) >>> 0) % 2 ** 32, 28);
    buffer.writeUInt16LE (channels.length * bytesPerSample, 32);
    buffer.writeUInt16LE (8 * bytesPerSample, 34);
    buffer.write ('data', 36, 'latin1');
    buffer.writeUInt32LE (dataSize, 40);
    let at = 44;
    for (let i = 0; i < frames; ++i)
        for (const channel of channels)
        {
            if (float)
                buffer.writeFloatLE (channel[i], at);
            else
                buffer.writeInt16LE (Math.max (-32768, Math.min (32767, Math.round (channel[i] * 32768))), at);
            at += bytesPerSample;
        }
    return buffer;
}

/** A repeatable test signal: a few noise bursts and a decaying tone, never silent for long. */
export function testSignal (frames, rate, seed = 1)
{
    let state = seed >>> 0;
    const random = () =>
    {
        state = (Math.imul (state, 1664525) + 1013904223) >>> 0;
        return state / 2 ** 32 * 2 - 1;
    };
    const left = new Float32Array (frames), right = new Float32Array (frames);
    for (let i = 0; i < frames; ++i)
    {
        const t = i / rate;
        const burst = (t % 0.25) < 0.02 ? 0.5 * random() : 0;
        const tone = 0.3 * Math.sin (2 * Math.PI * 440 * t) * Math.exp (-3 * (t % 0.5));
        left[i] = burst + tone;
        right[i] = 0.7 * burst - tone * 0.5;
    }
    return [left, right];
}

function chunks (buffer)
{
    const found = {};
    let at = 12;
    while (at + 8 <= buffer.length)
    {
        const id = buffer.toString ('latin1', at, at + 4);
        const size = buffer.readUInt32LE (at + 4);
        found[id] = { start: at + 8, size };
        at += 8 + size + (size & 1);
    }
    return found;
}

/** The format and samples of a PCM or float WAV file (extensible ones too). */
export function readWav (buffer)
{
    if (buffer.toString ('latin1', 0, 4) !== 'RIFF' || buffer.toString ('latin1', 8, 12) !== 'WAVE')
        throw new Error ('not a RIFF WAVE file');
    const found = chunks (buffer);
    const fmt = found['fmt '], data = found.data;
    if (! fmt || ! data)
        throw new Error ('no fmt or data chunk');
    let tag = buffer.readUInt16LE (fmt.start);
    const channels = buffer.readUInt16LE (fmt.start + 2);
    const rate = buffer.readUInt32LE (fmt.start + 4);
    const bits = buffer.readUInt16LE (fmt.start + 14);
    if (tag === 0xfffe)
        tag = buffer.readUInt16LE (fmt.start + 24); // the subformat's first two bytes
    const bytesPerSample = bits / 8;
    const frames = Math.floor (data.size / (channels * bytesPerSample));
    const dataBytes = buffer.subarray (data.start, data.start + frames * channels * bytesPerSample);
    const samples = Array.from ({ length: channels }, () => new Float32Array (frames));
    if (tag === 3 && bits === 32)
        for (let i = 0; i < frames; ++i)
            for (let c = 0; c < channels; ++c)
                samples[c][i] = dataBytes.readFloatLE (4 * (i * channels + c));
    return { format: tag === 3 ? 'float' : 'pcm', channels, rate, bits, frames, samples, dataBytes };
}

/** A 24-bit AIFF file (big-endian samples, the rate as an 80-bit float), the renderer's other PCM format. */
export function makeAiff ({ channels, rate })
{
    const frames = channels[0].length;
    const dataSize = frames * channels.length * 3;
    const buffer = Buffer.alloc (12 + 26 + 16 + dataSize);
    buffer.write ('FORM', 0, 'latin1');
    buffer.writeUInt32BE (buffer.length - 8, 4);
    buffer.write ('AIFF', 8, 'latin1');
    buffer.write ('COMM', 12, 'latin1');
    buffer.writeUInt32BE (18, 16);
    buffer.writeUInt16BE (channels.length, 20);
    buffer.writeUInt32BE (frames, 22);
    buffer.writeUInt16BE (24, 26);
    const exponent = Math.floor (Math.log2 (rate));
    buffer.writeUInt16BE (16383 + exponent, 28);
    const mantissa = BigInt (rate) << BigInt (63 - exponent);
    buffer.writeBigUInt64BE (mantissa, 30);
    buffer.write ('SSND', 38, 'latin1');
    buffer.writeUInt32BE (8 + dataSize, 42);
    buffer.writeUInt32BE (0, 46);
    buffer.writeUInt32BE (0, 50);
    let at = 54;
    for (let i = 0; i < frames; ++i)
        for (const channel of channels)
        {
            buffer.writeIntBE (Math.max (-8388608, Math.min (8388607, Math.round (channel[i] * 8388608))), at, 3);
            at += 3;
        }
    return buffer;
}

/** Bits written most significant first, for the FLAC writer. */
class BitWriter
{
    constructor () { this.bytes = []; this.current = 0; this.filled = 0; }

    write (value, bits)
    {
        for (let bit = bits - 1; bit >= 0; --bit)
        {
            this.current = (this.current << 1) | (Math.floor (value / 2 ** bit) & 1);
            if (++this.filled === 8)
            {
                this.bytes.push (this.current);
                this.current = 0;
                this.filled = 0;
            }
        }
    }

    padToByte () { while (this.filled !== 0) this.write (0, 1); }
}

function crc (bytes, polynomial, width)
{
    const top = 1 << (width - 1), mask = (1 << width) - 1;
    let value = 0;
    for (const byte of bytes)
    {
        value ^= byte << (width - 8);
        for (let i = 0; i < 8; ++i)
            value = ((value & top) ? (value << 1) ^ polynomial : value << 1) & mask;
    }
    return value;
}

/** A 16-bit FLAC file of verbatim subframes: uncompressed, but a FLAC file every decoder reads. */
export function makeFlac ({ channels, rate, blockSize = 4096 })
{
    const frames = channels[0].length;
    const header = new BitWriter();
    header.write (0x664c6143, 32); // "fLaC"
    header.write (1, 1);           // the last metadata block
    header.write (0, 7);           // STREAMINFO
    header.write (34, 24);
    header.write (blockSize, 16);
    header.write (blockSize, 16);
    header.write (0, 24);
    header.write (0, 24);
    header.write (rate, 20);
    header.write (channels.length - 1, 3);
    header.write (15, 5);
    header.write (frames, 36);
    for (let i = 0; i < 4; ++i)
        header.write (0, 32);      // no MD5
    const parts = [Buffer.from (header.bytes)];

    for (let start = 0, number = 0; start < frames; start += blockSize, ++number)
    {
        const length = Math.min (blockSize, frames - start);
        const frame = new BitWriter();
        frame.write (0x3ffe, 14);  // sync
        frame.write (0, 2);
        frame.write (0b0111, 4);   // a 16-bit block size at the header's end
        frame.write (0, 4);        // the rate from STREAMINFO
        frame.write (channels.length - 1, 4);
        frame.write (0b100, 3);    // 16 bits per sample
        frame.write (0, 1);
        frame.write (number, 8);   // the frame number, UTF-8 coded (below 128)
        frame.write (length - 1, 16);
        frame.write (crc (frame.bytes, 0x07, 8), 8);
        for (const channel of channels)
        {
            frame.write (0b00000010, 8); // a verbatim subframe
            for (let i = start; i < start + length; ++i)
            {
                const sample = Math.max (-32768, Math.min (32767, Math.round (channel[i] * 32768)));
                frame.write (sample < 0 ? sample + 65536 : sample, 16);
            }
        }
        frame.padToByte();
        frame.write (crc (frame.bytes, 0x8005, 16), 16);
        parts.push (Buffer.from (frame.bytes));
    }
    return Buffer.concat (parts);
}
