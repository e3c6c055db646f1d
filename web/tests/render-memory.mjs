// A measurement, not a test of a limit: renders a long stereo file through the page's render
// worker, as the render panel does, and prints how long it took and the peak resident memory of
// the browser's processes (Linux's VmHWM), so the figure in PERFORMANCE.md can be checked.
//
//   node render-memory.mjs --site DIR [--minutes 10]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, serveFolders } from './browser.mjs';

const args = process.argv.slice(2);
let site = null, minutes = 10;
for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--site') site = path.resolve(args[++i]);
    else if (args[i] === '--minutes') minutes = Number(args[++i]);
    else throw new Error(`unknown argument ${args[i]}`);
}
if (site === null) throw new Error('usage: render-memory.mjs --site DIR [--minutes M]');

/** A stereo 48 kHz 24-bit WAV of noise at -12 dBFS, written a second at a time. */
function writeLongWav(file, seconds) {
    const rate = 48000, frames = rate * seconds, dataBytes = frames * 6;
    const header = Buffer.alloc(44);
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + dataBytes, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(2, 22);
    header.writeUInt32LE(rate, 24);
    header.writeUInt32LE(rate * 6, 28);
    header.writeUInt16LE(6, 32);
    header.writeUInt16LE(24, 34);
    header.write('data', 36);
    header.writeUInt32LE(dataBytes, 40);
    const out = fs.openSync(file, 'w');
    fs.writeSync(out, header);
    let seed = 1;
    const second = Buffer.alloc(rate * 6);
    for (let s = 0; s < seconds; ++s) {
        for (let i = 0; i < rate * 2; ++i) {
            seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
            second.writeIntLE(((seed >> 8) - 0x800000) >> 2, 3 * i, 3);
        }
        fs.writeSync(out, second);
    }
    fs.closeSync(out);
    return dataBytes + 44;
}

/** Peak resident memory (VmHWM) of every process this one started, the browser's, in MiB. */
function browserPeaks() {
    const parents = new Map();
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
        try {
            // the parent is the fourth field, after the command in parentheses
            const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
            parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
        } catch { /* gone meanwhile */ }
    }
    const startedHere = (pid) => {
        for (let p = parents.get(pid); p !== undefined && p > 1; p = parents.get(p))
            if (p === process.pid) return true;
        return false;
    };
    const peaks = [];
    for (const pid of parents.keys()) {
        if (!startedHere(pid)) continue;
        try {
            // Chromium rewrites its processes' titles: the arguments may be one string with spaces.
            const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ');
            const peak = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
            const type = /--type=(\S+)/.exec(command)?.[1] ?? 'browser';
            if (peak) peaks.push({ type, mib: Number(peak[1]) / 1024 });
        } catch { /* gone meanwhile */ }
    }
    return peaks;
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quellar-render-memory-'));
const input = path.join(scratch, 'long.wav');
const size = writeLongWav(input, Math.round(minutes * 60));
const server = await serveFolders({ '/': site });
const browser = await launchBrowser();
try {
    const page = await browser.newPage();
    page.setDefaultTimeout(30 * 60_000);
    await page.goto(`${server.url}/blank.html`);
    await page.setContent('<input type="file" id="file">');
    await page.setInputFiles('#file', input);
    const started = Date.now();
    const result = await page.evaluate(async () => {
        const { compileReverbModule } = await import('/module-loader.js');
        const { RenderClient } = await import('/render-client.js');
        const client = new RenderClient(await compileReverbModule('/quellar.wasm'));
        try {
            const file = document.getElementById('file').files[0];
            const rendered = await client.render({ input: { kind: 'file', file }, roomIndex: 0, room: null, writes: [],
                                                   format: 'pcm24', blockSize: 512 });
            return { bytes: rendered.blob.size, frames: rendered.frames };
        } finally {
            client.stop();
        }
    });
    const seconds = (Date.now() - started) / 1000;
    const peaks = browserPeaks();
    const byType = new Map();
    for (const { type, mib } of peaks) byType.set(type, Math.max(byType.get(type) ?? 0, mib));
    console.log(`rendered a ${minutes}-minute stereo 48 kHz 24-bit file (${(size / 1e6).toFixed(0)} MB) to ${(result.bytes / 1e6).toFixed(0)} MB `
                + `(${result.frames} frames) in ${seconds.toFixed(1)} s`);
    console.log(`peak resident memory, the largest process of each kind: ${[...byType].map(([type, mib]) => `${type} ${mib.toFixed(0)} MiB`).join(', ')}; `
                + `all ${peaks.length} browser processes together at most ${peaks.reduce((a, b) => a + b.mib, 0).toFixed(0)} MiB`);
} finally {
    await browser.close();
    await server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
}
