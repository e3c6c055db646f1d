// The renders the bit tests compare: each input made here, the room and writes as
// quellar-render's options. A float WAV carries the very samples the worklet is given; the 16-bit
// WAV, the AIFF and the FLAC (read natively through the system's libFLAC, in the page through
// JUCE's copy) check that the page's reader reads them as the renderer does.
import fs from 'node:fs';
import path from 'node:path';
import { makeAiff, makeFlac, makeWav, testSignal } from './wav-data.mjs';

export const bitCases = [
    { name: 'StereoDefaultRoom44k', rate: 44100, channels: 2, seconds: 1.2, preset: null, sets: [], blockSize: 512 },
    { name: 'MonoDarkChamberLFocus48k', rate: 48000, channels: 1, seconds: 1.0, preset: 'Dark Chamber L',
      sets: [['mix', 40], ['focusStrength', 60], ['preDelay', 33.3]], blockSize: 512 },
    { name: 'StereoEveryStage96kBlocksOf128', rate: 96000, channels: 2, seconds: 0.6, preset: 'Bright Room M',
      sets: [['colorWarmth', 70], ['colorAir', 40], ['inLoCut', 150], ['eqHiCut', 7000], ['inputGain', 3], ['outputGain', -2]], blockSize: 128 },
    { name: 'Stereo16BitWav', file: 'wav16', rate: 44100, channels: 2, seconds: 0.5, preset: 'Vocal Room S', sets: [], blockSize: 512 },
    { name: 'Stereo24BitAiff', file: 'aiff', rate: 48000, channels: 2, seconds: 0.5, preset: null, sets: [['mix', 70]], blockSize: 512 },
    { name: 'MonoFlac', file: 'flac', rate: 96000, channels: 1, seconds: 0.5, preset: 'Dense Room S', sets: [], blockSize: 256 },
].map((c) => ({ file: 'float', ...c }));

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

/** Writes case `c`'s input file into `folder`; its path. */
export function writeInput(c, folder) {
    const channels = testSignal(Math.round(c.rate * c.seconds), c.rate).slice(0, c.channels);
    const made = {
        float: () => ['wav', makeWav({ channels, rate: c.rate })],
        wav16: () => ['wav', makeWav({ channels, rate: c.rate, format: 'pcm16' })],
        aiff: () => ['aiff', makeAiff({ channels, rate: c.rate })],
        flac: () => ['flac', makeFlac({ channels, rate: c.rate })],
    }[c.file];
    const [extension, bytes] = made();
    const file = path.join(folder, `${c.name}.${extension}`);
    fs.writeFileSync(file, bytes);
    return file;
}
