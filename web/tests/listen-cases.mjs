// Live listening as a user hears it, read from the page's output meter: a looped tone plays
// through the worklet's reverb, a control turned while it plays changes what comes out, Bypass
// gives the dry tone, and the demo phrase plays too.
import { chooseFile, typeIntoCaption } from './page-driver.mjs';
import { makeWav } from './wav-data.mjs';

const meterDeadline = 15_000;

async function outputDb (page)
{
    return Number (await page.locator ('#output-level').getAttribute ('data-db'));
}

/** Waits until the output meter's reading satisfies `wanted`, and returns it. */
async function waitForLevel (page, what, wanted)
{
    const started = Date.now();
    for (;;)
    {
        const db = await outputDb (page);
        if (wanted (db))
            return db;
        if (Date.now() - started > meterDeadline)
            throw new Error (`the output meter never showed ${what} within ${meterDeadline / 1000} s (it reads ${db} dBFS)`);
        await page.waitForFunction ((old) => document.getElementById ('output-level').dataset.db !== String (old), db.toFixed (2), { timeout: meterDeadline }).catch (() => {});
    }
}

export function listenCases (reference)
{
    const outGain = reference.tables.controls.find ((c) => c.id === 'outputGain');
    const rate = 48000;
    const tone = Float32Array.from ({ length: rate }, (_, i) => 0.5 * Math.sin (2 * Math.PI * 250 * i / rate));
    const toneFile = { name: 'tone.wav', mimeType: 'audio/wav', buffer: makeWav ({ channels: [tone, tone], rate }) };

    return [
        {
            name: 'a looped tone plays through the reverb; OUT turned while it plays lowers what comes out by its decibels',
            run: async ({ page }) =>
            {
                await chooseFile (page, toneFile);
                await page.locator ('#play').click();
                await page.waitForFunction (() => document.getElementById ('play').textContent === 'Stop', null, { timeout: meterDeadline });
                // Steady: two readings in a row within 2 dB, once the reverb has built up.
                let previous = -Infinity;
                const wet = await waitForLevel (page, 'a steady reverb of the tone', (db) =>
                {
                    const steady = db > -30 && db < 6 && Math.abs (db - previous) < 2;
                    previous = db;
                    return steady;
                });
                await typeIntoCaption (page, outGain, '-24');
                const quieter = await waitForLevel (page, 'a level 24 dB lower', (db) => db < wet - 18);
                await typeIntoCaption (page, outGain, '0');
                await waitForLevel (page, 'the level back up', (db) => db > quieter + 18);
                return `wet ${wet.toFixed (1)} dBFS, with OUT at -24 dB ${quieter.toFixed (1)} dBFS`;
            },
        },
        {
            name: 'Bypass gives the dry tone (peak 0.5, -6 dBFS) and back',
            run: async ({ page }) =>
            {
                await typeIntoCaption (page, outGain, '-24');
                await waitForLevel (page, 'the quieter reverb', (db) => db < -20);
                await page.locator ('#bypass').click();
                const dry = await waitForLevel (page, 'the dry tone at -6 dBFS', (db) => Math.abs (db + 6.02) < 0.5);
                await page.locator ('#bypass').click();
                await waitForLevel (page, 'the reverb again', (db) => db < -20);
                await typeIntoCaption (page, outGain, '0');
                return `dry ${dry.toFixed (2)} dBFS`;
            },
        },
        {
            name: 'a command line pasted while the tone plays takes effect in what comes out (the reverb restarted in place)',
            run: async ({ page }) =>
            {
                const loud = await waitForLevel (page, 'the reverb of the tone', (db) => db > -30);
                await page.locator ('#paste-command').fill ('quellar-render a.wav b.wav --preset "Classic Room M" --set outputGain=-24');
                await page.locator ('#read-command').click();
                const quieter = await waitForLevel (page, 'a level 24 dB lower', (db) => db < loud - 18);
                await page.locator ('#paste-command').fill ('quellar-render a.wav b.wav --preset "Classic Room M"');
                await page.locator ('#read-command').click();
                await waitForLevel (page, 'the level back up', (db) => db > quieter + 18);
            },
        },
        {
            name: 'the demo phrase plays, and Stop stops it',
            run: async ({ page }) =>
            {
                await page.locator ('#use-demo').click();
                await page.waitForFunction (() => document.getElementById ('play').textContent === 'Play', null, { timeout: meterDeadline });
                await page.locator ('#play').click();
                await waitForLevel (page, 'the demo playing', (db) => db > -40);
                await page.locator ('#play').click();
                await page.waitForFunction (() => document.getElementById ('play').textContent === 'Play', null, { timeout: meterDeadline });
            },
        },
    ];
}
