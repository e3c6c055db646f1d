// The web build's bits and cost in the browser:
// - every golden render through the WebAssembly module of each build (with and without SIMD)
//   against the hashes the native builds pin;
// - files rendered by the page's render worker, and played through its worklet in an
//   OfflineAudioContext (128-frame blocks), against quellar-render's --float output, bit for bit;
// - the reverb's cost per frame in the browser beside the native build's, in the same run.
//
//   node same-bits.mjs --site DIR --native-render QUELLAR_RENDER --module DIR [--module DIR...]
//                      [--native-speed COMMAND]
//
// The site is dist/web; each module DIR holds quellar-golden.mjs and .wasm (build-web, build-web-scalar).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, serveFolders } from './browser.mjs';
import { compareFloats, nativeArguments, bitCases, wavData, writeInput } from './bit-cases.mjs';

const args = process.argv.slice(2);
const modules = [];
let nativeSpeed = null, nativeRender = null, site = null;
for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--module') modules.push(path.resolve(args[++i]));
    else if (args[i] === '--native-speed') nativeSpeed = args[++i];
    else if (args[i] === '--native-render') nativeRender = args[++i];
    else if (args[i] === '--site') site = path.resolve(args[++i]);
    else throw new Error(`unknown argument ${args[i]}`);
}
if (modules.length === 0 || site === null || nativeRender === null)
    throw new Error('usage: same-bits.mjs --site DIR --native-render QUELLAR_RENDER --module DIR... [--native-speed COMMAND]');

/** The float data of quellar-render's render of `input` for case `c`. */
function renderNatively(c, input, blockSize) {
    const output = input.replace(/\.\w+$/, `-native-${blockSize}.wav`);
    const run = spawnSync(nativeRender, nativeArguments(c, input, output, blockSize), { encoding: 'utf8', timeout: 300_000 });
    if (run.status !== 0) throw new Error(`quellar-render failed: ${run.stderr || run.error}`);
    return wavData(fs.readFileSync(output));
}

/** The page's render worker on `bytes` (a WAV file), as the render panel asks it. */
async function renderInWorker(page, c, bytes) {
    const b64 = await page.evaluate(async ({ input, name, preset, sets, blockSize }) => {
        const { compileReverbModule, instantiateReverbModule, readTables } = await import('/module-loader.js');
        const { RenderClient } = await import('/render-client.js');
        const compiled = await compileReverbModule('/quellar.wasm');
        const tables = readTables(await instantiateReverbModule(compiled));
        const indexOf = (id) => tables.parameters.findIndex((p) => p.id === id);
        const client = new RenderClient(compiled);
        try {
            const file = new File([Uint8Array.from(atob(input), (ch) => ch.charCodeAt(0))], name);
            const result = await client.render({
                input: { kind: 'file', file }, roomIndex: indexOf('verbAlgo'), room: preset === null ? null : tables.rooms.indexOf(preset),
                writes: sets.map(([id, value]) => ({ index: indexOf(id), value })), format: 'float32', blockSize });
            const out = new Uint8Array(await result.blob.arrayBuffer());
            let text = '';
            for (let i = 0; i < out.length; i += 0x8000) text += String.fromCharCode(...out.subarray(i, i + 0x8000));
            return btoa(text);
        } finally {
            client.stop();
        }
    }, { input: bytes.toString('base64'), name: `input.${c.file === 'float' || c.file === 'wav16' ? 'wav' : c.file}`,
         preset: c.preset, sets: c.sets, blockSize: c.blockSize });
    return wavData(Buffer.from(b64, 'base64'));
}

/** The page's worklet in an OfflineAudioContext at the input's rate: the input as a buffer
    source, `frames` rendered, 128-frame render quanta; interleaved float bytes. */
async function playThroughWorklet(page, c, samples, frames) {
    const b64 = await page.evaluate(async ({ input, rate, channels, frames, preset, sets }) => {
        const { compileReverbModule, instantiateReverbModule, readTables } = await import('/module-loader.js');
        const compiled = await compileReverbModule('/quellar.wasm');
        const tables = readTables(await instantiateReverbModule(compiled));
        const indexOf = (id) => tables.parameters.findIndex((p) => p.id === id);
        const bytes = Uint8Array.from(atob(input), (ch) => ch.charCodeAt(0));
        const interleaved = new Float32Array(bytes.buffer);
        const length = interleaved.length / channels;

        const context = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate: rate });
        await context.audioWorklet.addModule('/reverb-worklet.js');
        const node = new AudioWorkletNode(context, 'quellar-reverb', {
            numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
            processorOptions: {
                wasmModule: compiled, roomIndex: indexOf('verbAlgo'),
                operations: [{ kind: 'fresh', room: preset === null ? null : tables.rooms.indexOf(preset),
                               writes: sets.map(([id, value]) => ({ index: indexOf(id), value })) }],
            },
        });
        await new Promise((resolve, reject) => {
            node.port.onmessage = (event) => (event.data.type === 'ready' ? resolve() : reject(new Error(event.data.message)));
        });
        const buffer = new AudioBuffer({ length, numberOfChannels: channels, sampleRate: rate });
        for (let ch = 0; ch < channels; ++ch)
            buffer.copyToChannel(interleaved.filter((_, i) => i % channels === ch), ch);
        const source = new AudioBufferSourceNode(context, { buffer });
        source.connect(node).connect(context.destination);
        source.start(0);
        const rendered = await context.startRendering();
        const out = new Float32Array(2 * frames);
        for (let i = 0; i < frames; ++i) {
            out[2 * i] = rendered.getChannelData(0)[i];
            out[2 * i + 1] = rendered.getChannelData(1)[i];
        }
        const outBytes = new Uint8Array(out.buffer);
        let text = '';
        for (let i = 0; i < outBytes.length; i += 0x8000) text += String.fromCharCode(...outBytes.subarray(i, i + 0x8000));
        return btoa(text);
    }, { input: Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength).toString('base64'),
         rate: c.rate, channels: c.channels, frames, preset: c.preset, sets: c.sets });
    return Buffer.from(b64, 'base64');
}

const server = await serveFolders({ '/': site, ...Object.fromEntries(modules.map((dir, i) => [`/m${i}/`, dir])) });
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quellar-same-bits-'));
const browser = await launchBrowser();
let failures = 0;
try {
    const page = await browser.newPage();
    await page.goto(`${server.url}/blank.html`);
    page.setDefaultTimeout(300_000);
    for (const [i, dir] of modules.entries()) {
        const results = await page.evaluate(async (base) => {
            const { default: create } = await import(`${base}quellar-golden.mjs`);
            const module = await create({ locateFile: (file) => `${base}${file}` });
            const cases = [];
            for (let c = 0; c < module._qr_golden_count(); ++c)
                cases.push({ name: module.UTF8ToString(module._qr_golden_name(c)),
                             got: module.UTF8ToString(module._qr_golden_render(c)),
                             expected: module.UTF8ToString(module._qr_golden_expected(c)) });
            return { cases, nsPerFrame: module._qr_speed_ns_per_frame(10, 3) };
        }, `/m${i}/`);
        const build = path.basename(dir);
        for (const c of results.cases) {
            const same = c.got === c.expected;
            failures += same ? 0 : 1;
            console.log(`${same ? 'ok  ' : 'FAIL'} golden ${c.name} in the browser (${build}): ${c.got}${same ? '' : `, expected ${c.expected}`}`);
        }
        console.log(`cost in the browser (${build}): ${results.nsPerFrame.toFixed(1)} ns per stereo frame (best of 3 runs of 10 s at 48 kHz, 128-frame blocks)`);
    }
    for (const c of bitCases) {
        const input = writeInput(c, scratch);
        const bytes = fs.readFileSync(input);
        const checks = [['the render worker', c.blockSize, () => renderInWorker(page, c, bytes)]];
        if (c.file === 'float') {
            // The worklet is handed the file's very samples, as the page hands it what it decoded.
            const data = wavData(bytes);
            const samples = new Float32Array(data.buffer.slice(data.byteOffset, data.byteOffset + data.length));
            checks.push(['the worklet in an OfflineAudioContext', 128, (expected) => playThroughWorklet(page, c, samples, expected.length / 8)]);
        }
        for (const [route, blockSize, render] of checks) {
            let verdict;
            try {
                const expected = renderNatively(c, input, blockSize);
                verdict = compareFloats(expected, await render(expected));
            } catch (error) {
                verdict = String(error.message ?? error);
            }
            failures += verdict === null ? 0 : 1;
            console.log(`${verdict === null ? 'ok  ' : 'FAIL'} ${c.name} through ${route} gives quellar-render's bits (blocks of ${blockSize})${verdict === null ? '' : `: ${verdict}`}`);
        }
    }

    if (nativeSpeed) {
        const native = spawnSync(nativeSpeed, ['10'], { encoding: 'utf8', timeout: 300_000 });
        if (native.status !== 0) {
            failures += 1;
            console.log(`FAIL the native measurement ${nativeSpeed}: ${native.stderr || native.error}`);
        } else {
            console.log(`cost natively: ${native.stdout.trim()}`);
        }
    }
} finally {
    await browser.close();
    await server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
}
console.log(failures === 0 ? 'same bits in the browser: every case passed' : `same bits in the browser: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
