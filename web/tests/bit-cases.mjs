// The renders the bit tests compare: each input made here as a float WAV (so the page and the
// native renderer read the very same samples), the room and writes as quellar-render's options.
import fs from 'node:fs';
import path from 'node:path';

export const bitCases = [
    { name: 'StereoDefaultRoom44k', rate: 44100, channels: 2, seconds: 1.2, preset: null, sets: [], blockSize: 512 },
    { name: 'MonoDarkChamberLFocus48k', rate: 48000, channels: 1, seconds: 1.0, preset: 'Dark Chamber L',
      sets: [['mix', 40], ['focusStrength', 60], ['preDelay', 33.3]], blockSize: 512 },
    { name: 'StereoEveryStage96kBlocksOf128', rate: 96000, channels: 2, seconds: 0.6, preset: 'Bright Room M',
      sets: [['colorWarmth', 70], ['colorAir', 40], ['inLoCut', 150], ['eqHiCut', 7000], ['inputGain', 3], ['outputGain', -2]], blockSize: 128 },
];

/** Noise bursts and a tone: onsets, tails and the ducker all show. */
export function programme (rate, channels, seconds) {
    const frames = Math.round(rate * seconds);
    const samples = new Float32Array(frames * channels);
    let seed = 12345;
    const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32) * 2 - 1;
    for (let i = 0; i < frames; ++i) {
        const t = i / rate;
        for (let c = 0; c < channels; ++c) {
            const burst = t < 0.1 || (t > 0.4 && t < 0.45) ? 0.5 * random() : 0;
            samples[i * channels + c] = burst + (t > 0.2 && t < 0.35 ? 0.4 * Math.sin(2 * Math.PI * 440 * t) : 0);
        }
    }
    return samples;
}

/** A 32-bit float WAV of interleaved samples. */
export function floatWav(samples, rate, channels) {
    const header = Buffer.alloc(44);
    const dataBytes = samples.length * 4;
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + dataBytes, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(3, 20);
    header.writeUInt16LE(channels, 22);
    header.writeUInt32LE(rate, 24);
    header.writeUInt32LE(rate * channels * 4, 28);
    header.writeUInt16LE(channels * 4, 32);
    header.writeUInt16LE(32, 34);
    header.write('data', 36);
    header.writeUInt32LE(dataBytes, 40);
    return Buffer.concat([header, Buffer.from(samples.buffer, samples.byteOffset, dataBytes)]);
}

/** The bytes of a RIFF file's data chunk. */
export function wavData(bytes) {
    for (let at = 12; at + 8 <= bytes.length;) {
        const size = bytes.readUInt32LE(at + 4);
        if (bytes.toString('latin1', at, at + 4) === 'data') return bytes.subarray(at + 8, at + 8 + size);
        at += 8 + size + (size & 1);
    }
    throw new Error('no data chunk');
}

/** Where two renders part: equal, or the first differing float and how many differ. */
export function compareFloats(expected, got) {
    const a = new Float32Array(expected.buffer.slice(expected.byteOffset, expected.byteOffset + expected.length));
    const b = new Float32Array(got.buffer.slice(got.byteOffset, got.byteOffset + got.length));
    if (a.length !== b.length) return `${b.length} samples, expected ${a.length}`;
    let first = -1, count = 0;
    for (let i = 0; i < a.length; ++i)
        if (Object.is(a[i], b[i]) === false) { if (first < 0) first = i; ++count; }
    return count === 0 ? null : `${count} samples differ, the first at ${first} (${b[first]}, expected ${a[first]})`;
}

/** quellar-render's arguments for a case. */
export function nativeArguments(c, input, output, blockSize = c.blockSize) {
    const args = [input, output, '--float', '--block-size', String(blockSize), '-q'];
    if (c.preset !== null) args.push('--preset', c.preset);
    for (const [id, value] of c.sets) args.push('--set', `${id}=${value}`);
    return args;
}

export function writeInput(c, folder) {
    const file = path.join(folder, `${c.name}.wav`);
    fs.writeFileSync(file, floatWav(programme(c.rate, c.channels, c.seconds), c.rate, c.channels));
    return file;
}
