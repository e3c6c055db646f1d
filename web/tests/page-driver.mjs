// The page as a user meets it: opened in a fresh context, controls found at their places in the
// layout table, values read from what the page shows (each slider's aria-valuenow and
// aria-valuetext, the captions, the message area), files chosen through the file input, renders
// taken from the download they offer.
import fs from 'node:fs';

export const pageTimeout = 30_000;

/** Resolves as `promise` does, or rejects once `ms` have passed. */
export function withDeadline (promise, ms, what)
{
    let timer;
    const deadline = new Promise ((_, reject) => { timer = setTimeout (() => reject (new Error (`${what}: no result within ${ms / 1000} s`)), ms); });
    return Promise.race ([promise, deadline]).finally (() => clearTimeout (timer));
}

export async function openPage (browser, url)
{
    const context = await browser.newContext ({ viewport: { width: 900, height: 1400 }, deviceScaleFactor: 1, acceptDownloads: true });
    const page = await context.newPage();
    const problems = [];
    const requested = [];
    page.on ('request', (request) => requested.push (request.url()));
    page.on ('pageerror', (error) => problems.push ('page error: ' + error.message));
    page.on ('console', (message) =>
    {
        if (message.type() === 'error' && ! /favicon|404 \(Not Found\)/.test (message.text()))
            problems.push ('console error: ' + message.text());
    });
    await page.goto (url + '/index.html');
    await page.waitForFunction (() => document.body.dataset.ready !== undefined, null, { timeout: pageTimeout });
    const ready = await page.evaluate (() => document.body.dataset.ready);
    if (ready !== 'true')
        throw new Error ('the page did not start: ' + (await messages (page)).map ((m) => m.text).join (' | '));
    return { page, context, problems, requested, close: () => context.close() };
}

/** A design rectangle's centre in page coordinates (the editor halves design pixels). */
export async function placeOf (page, designRect, fractionX = 0.5, fractionY = 0.5)
{
    const editor = await page.locator ('#editor').boundingBox();
    const [x, y, w, h] = designRect;
    return { x: editor.x + (x + w * fractionX) / 2, y: editor.y + (y + h * fractionY) / 2 };
}

export async function windowPlaceOf (page, [x, y, w, h])
{
    const editor = await page.locator ('#editor').boundingBox();
    return { x: editor.x + x + w / 2, y: editor.y + y + h / 2 };
}

export async function valueOf (page, id)
{
    // The page writes the shortest text of the float it holds.
    return Math.fround (Number (await page.locator (`canvas.slider[data-parameter="${id}"]`).getAttribute ('aria-valuenow')));
}

/** Waits until the control shows a value other than `old` (as valueOf reads it). */
export async function waitForValueChange (page, id, old, timeout = 5000)
{
    await page.waitForFunction (([id, old]) =>
        Math.fround (Number (document.querySelector (`canvas.slider[data-parameter="${id}"]`).getAttribute ('aria-valuenow'))) !== old,
        [id, old], { timeout });
}

export async function valuesOf (page, controls)
{
    const values = {};
    for (const control of controls)
        values[control.id] = await valueOf (page, control.id);
    return values;
}

export async function captionOf (page, id)
{
    return page.locator (`.caption[data-parameter="${id}"] .caption-text`).textContent();
}

export async function shownPage (page)
{
    return page.locator ('#editor').getAttribute ('data-page');
}

export async function messages (page)
{
    return page.locator ('.messages .message').evaluateAll ((nodes) => nodes.map ((node) => ({ kind: node.dataset.kind, text: node.textContent.replace (/^×/, '') })));
}

/** Waits until a message matching `pattern` shows, and returns it. */
export async function waitForMessage (page, pattern, timeout = pageTimeout)
{
    const source = pattern.source, flags = pattern.flags;
    await page.waitForFunction (([s, f]) => [...document.querySelectorAll ('.messages .message')].some ((node) => new RegExp (s, f).test (node.textContent)),
                                [source, flags], { timeout });
    return (await messages (page)).find ((m) => pattern.test (m.text));
}

/** Chooses a file as a user does, and waits until the page has read it. */
export async function chooseFile (page, file)
{
    const before = await page.locator ('#source-info').textContent();
    await page.locator ('#audio-file').setInputFiles (file);
    await page.waitForFunction ((old) =>
    {
        const text = document.getElementById ('source-info').textContent;
        return ! text.startsWith ('Reading') && (text !== old || document.querySelector ('.messages .message') !== null);
    }, before, { timeout: pageTimeout });
}

export async function chooseRoom (page, room)
{
    await page.locator ('.room-selector select').selectOption (String (room));
}

/** Renders the chosen sound in `format` and returns the downloaded file's bytes. */
export async function renderDownload (page, format, timeout = 120_000)
{
    await page.locator (`input[name="render-format"][value="${format}"]`).check();
    const downloaded = page.waitForEvent ('download', { timeout });
    await page.locator ('#render').click();
    const download = await downloaded;
    return { name: download.suggestedFilename(), bytes: fs.readFileSync (await download.path()) };
}

export async function commandLineOf (page)
{
    return page.locator ('#command-line').inputValue();
}

export async function pasteCommandLine (page, text)
{
    await page.locator ('#paste-command').fill (text);
    await page.locator ('#read-command').click();
}

/** Types `text` into a control's caption, as a user clicks the caption and enters a value. */
export async function typeIntoCaption (page, control, text)
{
    const at = await placeOf (page, control.label);
    await page.mouse.click (at.x, at.y);
    const field = page.locator (`.caption[data-parameter="${control.id}"] input`);
    await field.fill (text);
    await field.press ('Enter');
}
