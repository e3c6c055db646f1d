// The offline render through the page, from the file input to the download: the samples it
// writes are those of the same file through the same module's reader and reverb in node, bit for
// bit (and, with --compare-with, those of a native render); the 24-bit file carries the module's
// own 24-bit bytes; a mono WAV, an AIFF and a FLAC file, the demo phrase and a file only the
// browser can decode render too; a 10-minute file renders while the page stays responsive.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chooseFile, chooseRoom, commandLineOf, messages, placeOf, renderDownload, typeIntoCaption, valueOf, waitForValueChange } from './page-driver.mjs';
import { makeAiff, makeFlac, makeWav, readWav, testSignal } from './wav-data.mjs';

const blockSize = 512;

/** The first differing sample, or null when every bit is the same. */
function firstDifference (got, expected)
{
    if (got.length !== expected.length)
        return `${got.length} channels, expected ${expected.length}`;
    for (let c = 0; c < expected.length; ++c)
    {
        if (got[c].length !== expected[c].length)
            return `channel ${c} has ${got[c].length} frames, expected ${expected[c].length}`;
        const a = new Uint32Array (got[c].buffer, got[c].byteOffset, got[c].length);
        const b = new Uint32Array (expected[c].buffer, expected[c].byteOffset, expected[c].length);
        for (let i = 0; i < a.length; ++i)
            if (a[i] !== b[i])
                return `channel ${c} frame ${i}: ${got[c][i]}, expected ${expected[c][i]}`;
    }
    return null;
}

/** A short WebM/Opus recording of a tone, made by the browser itself: a format only it decodes. */
async function recordWebm (page)
{
    const base64 = await page.evaluate (async () =>
    {
        const context = new AudioContext();
        await context.resume();
        const destination = context.createMediaStreamDestination();
        const tone = new OscillatorNode (context, { frequency: 330 });
        tone.connect (new GainNode (context, { gain: 0.3 })).connect (destination);
        tone.start();
        const recorder = new MediaRecorder (destination.stream, { mimeType: 'audio/webm;codecs=opus' });
        const parts = [];
        recorder.ondataavailable = (event) => parts.push (event.data);
        const stopped = new Promise ((resolve) => { recorder.onstop = resolve; });
        recorder.start();
        // Half a second of the audio clock, however long that takes.
        const until = context.currentTime + 0.5;
        while (context.currentTime < until)
            await new Promise ((resolve) => requestAnimationFrame (resolve));
        recorder.stop();
        await stopped;
        await context.close();
        const bytes = new Uint8Array (await new Blob (parts).arrayBuffer());
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode (...bytes.subarray (i, i + 0x8000));
        return btoa (text);
    });
    return Buffer.from (base64, 'base64');
}

export function pageRenderCases (reference, options)
{
    const { tables } = reference;
    const control = (id) => tables.controls.find ((c) => c.id === id);
    const room = tables.rooms.indexOf ('Vocal Room M');
    const stereo = makeWav ({ channels: testSignal (24000, 48000), rate: 48000 });
    const ops = [{ room }, { index: reference.indexOf ('mix'), value: 35 }, { index: reference.indexOf ('preDelay'), value: 40 }];
    let expected = null;
    const expectedRender = () => (expected ??= reference.render ({ bytes: stereo }, ops, blockSize));

    /** A file through the page, in 32-bit float, against the module's render of the same bytes. */
    const sameAsModule = async (page, file, bytes) =>
    {
        await chooseFile (page, file);
        const { bytes: rendered } = await renderDownload (page, 'float32');
        const wav = readWav (rendered);
        const expectedFile = reference.render ({ bytes }, ops, blockSize);
        if (wav.rate !== Math.round (expectedFile.rate))
            throw new Error (`rendered at ${wav.rate} Hz, expected ${expectedFile.rate}`);
        const difference = firstDifference (wav.samples, expectedFile.samples);
        if (difference !== null)
            throw new Error ('not the module\'s render: ' + difference);
    };

    const cases = [];
    cases.push ({
        name: 'a stereo float WAV renders through the worker to a 32-bit float WAV, with its whole tail, bit for bit as the module renders it',
        run: async ({ page, log }) =>
        {
            if (options.inputWav)
                fs.writeFileSync (options.inputWav, stereo);
            await chooseRoom (page, room);
            await typeIntoCaption (page, control ('mix'), '35');
            await typeIntoCaption (page, control ('preDelay'), '40');
            await chooseFile (page, { name: 'phrase.wav', mimeType: 'audio/wav', buffer: stereo });
            const { name, bytes } = await renderDownload (page, 'float32');
            const wav = readWav (bytes);
            const module = expectedRender();
            if (name !== 'phrase-quellar.wav')
                throw new Error (`the download is named '${name}'`);
            if (wav.format !== 'float' || wav.bits !== 32 || wav.channels !== 2 || wav.rate !== 48000)
                throw new Error (`the file is ${wav.format} ${wav.bits}-bit, ${wav.channels} channels, ${wav.rate} Hz`);
            if (wav.frames !== 24000 + module.tail)
                throw new Error (`${wav.frames} frames, expected the input's 24000 and the tail's ${module.tail}`);
            const difference = firstDifference (wav.samples, module.samples);
            if (difference !== null)
                throw new Error ('not the module\'s render: ' + difference);
            log (`  the page's command line for this render: ${await commandLineOf (page)}`);
            if (options.inputWav)
                log (`  its input is in ${options.inputWav}`);
            if (options.compareWith)
            {
                const native = readWav (fs.readFileSync (options.compareWith));
                if (native.format !== 'float' || native.bits !== 32)
                    throw new Error (`${options.compareWith} holds ${native.bits}-bit ${native.format} samples, not 32-bit float`);
                const nativeDifference = firstDifference (wav.samples, native.samples);
                if (nativeDifference !== null)
                    throw new Error (`not the same as ${options.compareWith}: ${nativeDifference}`);
                log (`  every bit the same as ${options.compareWith}`);
            }
        },
    });

    cases.push ({
        name: 'the same file renders to 24-bit PCM with the module\'s own 24-bit bytes',
        run: async ({ page }) =>
        {
            const { bytes } = await renderDownload (page, 'pcm24');
            const wav = readWav (bytes);
            if (wav.format !== 'pcm' || wav.bits !== 24 || wav.channels !== 2)
                throw new Error (`the file is ${wav.format} ${wav.bits}-bit, ${wav.channels} channels`);
            const expectedBytes = reference.encodePcm24 (expectedRender().samples);
            if (! expectedBytes.equals (wav.dataBytes))
            {
                const at = expectedBytes.findIndex ((byte, i) => byte !== wav.dataBytes[i]);
                throw new Error (`the data differs from the module's 24-bit bytes from byte ${at} (of ${expectedBytes.length}; the file has ${wav.dataBytes.length})`);
            }
        },
    });

    const [monoSignal] = testSignal (11025, 44100, 7);
    const mono = makeWav ({ channels: [monoSignal], rate: 44100, format: 'pcm16' });
    const aiff = makeAiff ({ channels: testSignal (8820, 44100, 3), rate: 44100 });
    const flac = makeFlac ({ channels: testSignal (10000, 96000, 5), rate: 96000 });
    for (const [what, file, bytes] of [
        ['a mono 16-bit WAV at 44.1 kHz renders as one input channel', { name: 'mono.wav', mimeType: 'audio/wav', buffer: mono }, mono],
        ['a 24-bit AIFF file renders through the reader as well', { name: 'stereo.aiff', mimeType: 'audio/aiff', buffer: aiff }, aiff],
        ['a 16-bit FLAC file at 96 kHz renders through the reader as well', { name: 'stereo.flac', mimeType: 'audio/flac', buffer: flac }, flac],
    ])
        cases.push ({ name: what + ', bit for bit as the module renders it', run: ({ page }) => sameAsModule (page, file, bytes) });

    cases.push ({
        name: 'the demo phrase renders at 48 kHz as quellar-render --demo renders it, bit for bit as the module renders it',
        run: async ({ page }) =>
        {
            await page.locator ('#use-demo').click();
            await page.waitForFunction (() => document.getElementById ('source-info').textContent.startsWith ('Demo phrase'), null, { timeout: 10_000 });
            // The box follows a new source at the next frame, not with the source's text.
            await page.waitForFunction (() => document.getElementById ('command-line').value.includes ('--demo demo'), null, { timeout: 5000 })
                .catch (async () => { throw new Error ('the command line for the demo reads: ' + await commandLineOf (page)); });
            const { name, bytes } = await renderDownload (page, 'float32');
            const wav = readWav (bytes);
            const expectedDemo = reference.render ({ demo: true }, ops, blockSize);
            if (name !== 'demo-wet.wav' || wav.rate !== 48000)
                throw new Error (`'${name}' at ${wav.rate} Hz`);
            const difference = firstDifference (wav.samples, expectedDemo.samples);
            if (difference !== null)
                throw new Error ('not the module\'s render: ' + difference);
        },
    });

    cases.push ({
        name: 'a file only the browser decodes (WebM/Opus) renders from its decoded samples, with the whole tail',
        run: async ({ page }) =>
        {
            const webm = await recordWebm (page);
            await chooseFile (page, { name: 'tone.webm', mimeType: 'audio/webm', buffer: webm });
            const info = await page.locator ('#source-info').textContent();
            const match = /decoded by the browser at (\d+) Hz/.exec (info);
            if (match === null)
                throw new Error ('the page says: ' + info + ' | ' + (await messages (page)).map ((m) => m.text).join (' | '));
            const { bytes } = await renderDownload (page, 'float32');
            const wav = readWav (bytes);
            const tail = reference.render ({ demo: true }, ops, blockSize).tail; // the same settings' tail at 48 kHz
            if (wav.rate !== Number (match[1]))
                throw new Error (`rendered at ${wav.rate} Hz, decoded at ${match[1]} Hz`);
            if (wav.frames < tail * wav.rate / 48000 - 2 || wav.samples.some ((channel) => channel.some ((x) => ! Number.isFinite (x))))
                throw new Error (`${wav.frames} frames, or samples that are not finite`);
            if (! wav.samples[0].some ((x) => Math.abs (x) > 1e-4))
                throw new Error ('the render is silent');
        },
    });

    cases.push ({
        name: 'a render cancelled halfway stops, says so, and the next render runs',
        run: async ({ page }) =>
        {
            const rate = 48000;
            const minutes = makeWav ({ channels: testSignal (3 * 60 * rate, rate), rate, format: 'pcm16' });
            await chooseFile (page, { name: 'three-minutes.wav', mimeType: 'audio/wav', buffer: minutes });
            await page.locator ('#render').click();
            await page.waitForFunction (() => Number (document.getElementById ('render-progress').value) > 0, null, { timeout: 60_000 });
            await page.locator ('#cancel-render').click();
            await page.waitForFunction (() => document.getElementById ('render-status').textContent === 'Cancelled.', null, { timeout: 10_000 });
            if (await page.locator ('#render').isDisabled())
                throw new Error ('the Render button stays disabled after the cancel');
            await chooseFile (page, { name: 'phrase.wav', mimeType: 'audio/wav', buffer: stereo });
            const { bytes } = await renderDownload (page, 'float32');
            if (firstDifference (readWav (bytes).samples, expectedRender().samples) !== null)
                throw new Error ('the render after the cancel is not the module\'s');
        },
    });

    if (! options.skipLong)
        cases.push ({
            name: 'a 10-minute stereo file renders whole while the page stays responsive',
            long: true,
            run: async ({ page }) =>
            {
                const rate = 44100, frames = 10 * 60 * rate;
                const folder = fs.mkdtempSync (path.join (os.tmpdir (), 'quellar-long-'));
                const file = path.join (folder, 'ten-minutes.wav');
                try
                {
                    // One second of the test signal, repeated: 106 MB of 16-bit samples.
                    const second = makeWav ({ channels: testSignal (rate, rate), rate, format: 'pcm16' }).subarray (44);
                    const header = makeWav ({ channels: [new Float32Array (0), new Float32Array (0)], rate, format: 'pcm16' });
                    header.writeUInt32LE (36 + frames * 4, 4);
                    header.writeUInt32LE (frames * 4, 40);
                    const out = fs.openSync (file, 'w');
                    fs.writeSync (out, header);
                    for (let s = 0; s < 600; ++s)
                        fs.writeSync (out, second);
                    fs.closeSync (out);

                    await chooseFile (page, file);
                    await page.locator ('input[name="render-format"][value="pcm24"]').check();
                    const downloaded = page.waitForEvent ('download', { timeout: 600_000 });
                    await page.locator ('#render').click();
                    await page.waitForFunction (() => Number (document.getElementById ('render-progress').value) > 0.05, null, { timeout: 120_000 });
                    // While it renders, a knob still turns at once.
                    const knob = control ('diffusion');
                    const before = await valueOf (page, knob.id);
                    const at = await placeOf (page, knob.control);
                    await page.mouse.move (at.x, at.y);
                    const started = Date.now();
                    await page.mouse.wheel (0, before > 50 ? 100 : -100);
                    await waitForValueChange (page, knob.id, before, 2000);
                    const answered = Date.now() - started;
                    const rendering = await page.locator ('#render-progress').isVisible();
                    const download = await downloaded;
                    const head = Buffer.alloc (64);
                    const fd = fs.openSync (await download.path(), 'r');
                    fs.readSync (fd, head, 0, 64, 0);
                    const size = fs.fstatSync (fd).size;
                    fs.closeSync (fd);
                    const dataSize = head.readUInt32LE (40);
                    if (head.readUInt16LE (20) !== 1 || head.readUInt16LE (34) !== 24 || size !== 44 + dataSize)
                        throw new Error (`the download is not one whole 24-bit WAV (${size} bytes, data ${dataSize})`);
                    if (dataSize / 6 <= frames)
                        throw new Error (`${dataSize / 6} frames: less than the input's ${frames} and a tail`);
                    if (! rendering)
                        throw new Error ('the render had ended before the knob was turned: nothing shows the page stayed responsive');
                    return `a knob answered in ${answered} ms during the render`;
                }
                finally
                {
                    fs.rmSync (folder, { recursive: true, force: true });
                }
            },
        });
    return cases;
}
