// Files a user may choose by mistake or that are damaged: each gets its message in the page's
// message area, never a dialog, and the page goes on working: a room can still be chosen and a
// good file still renders.
import { chooseFile, chooseRoom, messages, openPage, renderDownload, valueOf, waitForMessage } from './page-driver.mjs';
import { makeWav, readWav, testSignal } from './wav-data.mjs';

function badFiles()
{
    const [left, right] = testSignal (4800, 48000);
    const odd = Float32Array.from (left);
    odd[100] = NaN;
    odd[200] = Infinity;
    odd[300] = 1e30;
    odd[400] = -1e30;
    const truncated = makeWav ({ channels: [left, right], rate: 48000 }).subarray (0, 44 + 8 * 2400);
    return [
        { name: 'an empty file', file: { name: 'empty.wav', buffer: Buffer.alloc (0) }, message: /'empty\.wav' is empty/, kind: 'error', renders: false },
        { name: 'text named .wav', file: { name: 'notes.wav', buffer: Buffer.from ('These are not samples.\n'.repeat (40)) },
          message: /'notes\.wav' is neither a WAV, AIFF or FLAC file nor a sound the browser can decode/, kind: 'error', renders: false },
        { name: 'a WAV header claiming 0 Hz', file: { name: 'zero-rate.wav', buffer: makeWav ({ channels: [left, right], rate: 0 }) },
          message: /'zero-rate\.wav' cannot be used: not a WAV, AIFF or FLAC file this page can read \(its header claims 0 Hz\)/, kind: 'error', renders: false },
        { name: 'a WAV header claiming 4 GHz', file: { name: 'huge-rate.wav', buffer: makeWav ({ channels: [left, right], rate: 4e9 }) },
          message: /'huge-rate\.wav' cannot be (used|rendered): its sample rate 4000000000 Hz is outside 8000 Hz to 768000 Hz/, kind: 'error', renders: false },
        { name: 'three channels', file: { name: 'three.wav', buffer: makeWav ({ channels: [left, right, left], rate: 48000 }) },
          message: /'three\.wav' cannot be used: 3 channels; the reverb takes mono or stereo/, kind: 'error', renders: false },
        { name: 'a WAV whose samples end early', file: { name: 'cut.wav', buffer: truncated },
          message: /'cut\.wav': the file is truncated: 0\.05 s of the 0\.10 s its header promises are missing/, kind: 'warning', renders: true },
        { name: 'a float WAV of NaN, infinities and 1e30 samples', file: { name: 'odd.wav', buffer: makeWav ({ channels: [odd, right], rate: 48000 }) },
          message: /'odd\.wav': It holds 2 samples that are not a number .* and 2 samples beyond ±1000/, kind: 'warning', renders: true,
          renderNote: /2 samples that are not a number \(NaN or infinite\); the reverb took them as silence; the input holds 2 samples beyond ±1000/ },
    ];
}

export function badInputCases()
{
    const cases = badFiles().map ((bad) => ({
        name: `bad input: ${bad.name} gives its ${bad.kind} in the message area${bad.renders ? ' and still renders, finite' : ' and cannot be rendered'}`,
        run: async ({ page }) =>
        {
            await chooseFile (page, { mimeType: 'audio/wav', ...bad.file });
            const message = await waitForMessage (page, bad.message, 15_000).catch (async () =>
            {
                throw new Error (`no message matching ${bad.message}; the page shows: ${(await messages (page)).map ((m) => `${m.kind}: ${m.text}`).join (' | ')}`);
            });
            if (message.kind !== bad.kind)
                throw new Error (`the message is a ${message.kind}, not a ${bad.kind}: ${message.text}`);
            const canRender = ! (await page.locator ('#render').isDisabled());
            if (canRender !== bad.renders)
                throw new Error (`the Render button is ${canRender ? 'enabled' : 'disabled'}`);
            if (bad.renders)
            {
                const { bytes } = await renderDownload (page, 'float32');
                const wav = readWav (bytes);
                if (wav.samples.some ((channel) => channel.some ((x) => ! Number.isFinite (x) || Math.abs (x) > 1e6)))
                    throw new Error ('the render holds samples that are not finite or are huge');
                if (bad.renderNote)
                    await waitForMessage (page, bad.renderNote, 5000);
            }
        },
    }));

    cases.push ({
        name: 'after the bad files the page still works: a room loads and a good file renders',
        run: async ({ page, reference }) =>
        {
            const room = reference.tables.rooms.indexOf ('Dense Room L');
            await chooseRoom (page, room);
            const decay = await valueOf (page, 'decay');
            const expected = reference.valuesAfter ([{ room }])[reference.indexOf ('decay')];
            if (Math.abs (decay - expected) > 1e-6)
                throw new Error (`the room shows decay ${decay}, expected ${expected}`);
            const good = makeWav ({ channels: testSignal (9600, 48000), rate: 48000 });
            await chooseFile (page, { name: 'good.wav', mimeType: 'audio/wav', buffer: good });
            const errors = (await messages (page)).filter ((m) => m.kind === 'error');
            if (errors.length > 0)
                throw new Error ('a good file shows errors: ' + errors.map ((m) => m.text).join (' | '));
            const { bytes } = await renderDownload (page, 'pcm24');
            const wav = readWav (bytes);
            if (wav.channels !== 2 || wav.bits !== 24 || wav.frames <= 9600)
                throw new Error (`the good file rendered as ${wav.channels} channels of ${wav.bits} bits, ${wav.frames} frames`);
        },
    });
    return cases;
}

export async function runBadInput (browser, url, reference, report)
{
    const session = await openPage (browser, url);
    try
    {
        for (const test of badInputCases())
            await report (test.name, () => test.run ({ ...session, reference }));
        const unexpected = session.problems.filter ((p) => ! /EncodingError|Unable to decode/.test (p));
        if (unexpected.length > 0)
            await report ('the bad-input page logged no errors', async () => { throw new Error (unexpected.join (' | ')); });
    }
    finally
    {
        await session.close();
    }
}
