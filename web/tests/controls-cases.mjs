// The editor's controls at the level a user meets them: a drag at a control's place moves its
// own parameter the right way, a double-click returns it to its default, a wheel notch steps it,
// the caption reads the value out while dragging and takes a typed value, the page switch
// flips pages, a room shows its values on every control, and the command-line box round-trips.
import {
    captionOf, chooseRoom, commandLineOf, messages, openPage, pasteCommandLine, placeOf, shownPage,
    valueOf, valuesOf, waitForMessage, waitForValueChange, windowPlaceOf,
} from './page-driver.mjs';

const wheelStep = 0.15 * 50 / 256; // of the range, per notch (JUCE on Linux)
const floatEpsilon = 2 ** -23;

function near (a, b, tolerance)
{
    return Math.abs (a - b) <= tolerance;
}

/** Equal, or within a float's precision: a parameter keeps its value for such a write. */
function sameWithinFloat (a, b)
{
    return a === b || Math.abs (a - b) <= floatEpsilon * Math.max (Math.abs (a), Math.abs (b));
}

async function showPage (page, tables, wanted)
{
    if ((await shownPage (page)) === wanted)
        return;
    const button = wanted === 'advanced' ? tables.layout.pageButtonFront : tables.layout.pageButtonAdvanced;
    const at = await windowPlaceOf (page, button);
    await page.mouse.click (at.x, at.y);
    await page.waitForFunction ((w) => document.getElementById ('editor').dataset.page === w, wanted, { timeout: 5000 });
}

async function drag (page, from, to, during = null)
{
    await page.mouse.move (from.x, from.y);
    await page.mouse.down();
    await page.mouse.move (to.x, to.y, { steps: 6 });
    const seen = during ? await during() : null;
    await page.mouse.up();
    return seen;
}

export function controlsCases (reference)
{
    const { tables } = reference;
    const parameterOf = (id) => tables.parameters[reference.indexOf (id)];
    const span = (id) => parameterOf (id).max - parameterOf (id).min;
    const cases = [];

    for (const control of tables.controls)
    {
        const linear = control.kind === 'linear';
        cases.push ({
            name: `${control.page} ${control.kind} ${control.id}: a drag at its place moves it ${linear ? 'along the track' : 'up and down'}, and it alone`,
            run: async ({ page }) =>
            {
                await showPage (page, tables, control.page);
                const before = await valuesOf (page, tables.controls);
                const parameter = parameterOf (control.id);
                const proportion = (v) => (v - parameter.min) / span (control.id);
                if (linear)
                {
                    // The linear sliders jump to the mouse: a quarter along the track, then to three quarters.
                    const bounds = control.control;
                    const trackX = (f) => bounds[0] + 2 * 15 + f * (bounds[2] - 4 * 15); // design pixels: 15-pixel insets halved
                    const at = (f) => placeOf (page, [trackX (f), bounds[1], 0, bounds[3]]);
                    const readout = await drag (page, await at (0.25), await at (0.75), () => captionOf (page, control.id));
                    const after = await valueOf (page, control.id);
                    if (! near (proportion (after), 0.75, 0.02))
                        throw new Error (`dragged to 3/4 of the track, it holds ${after} (${proportion (after).toFixed (3)} of the range)`);
                    if (readout !== after.toFixed (2) + control.suffix)
                        throw new Error (`the caption read '${readout}' while dragging, expected '${after.toFixed (2)}${control.suffix}'`);
                }
                else
                {
                    const centre = await placeOf (page, control.control);
                    const start = proportion (before[control.id]);
                    const pixels = start < 0.5 ? -50 : 50; // up when low, down when high
                    const readout = await drag (page, centre, { x: centre.x, y: centre.y + pixels }, () => captionOf (page, control.id));
                    const after = await valueOf (page, control.id);
                    const expected = Math.min (1, Math.max (0, start - pixels / 250));
                    if (! near (proportion (after), expected, 0.01))
                        throw new Error (`a drag of ${-pixels} pixels upwards from ${before[control.id]} left ${after}, expected about ${(parameter.min + expected * span (control.id)).toPrecision (5)}`);
                    if (readout !== after.toFixed (2) + control.suffix)
                        throw new Error (`the caption read '${readout}' while dragging, expected '${after.toFixed (2)}${control.suffix}'`);
                }
                const caption = await captionOf (page, control.id);
                if (caption !== control.caption)
                    throw new Error (`after the drag the caption reads '${caption}', not '${control.caption}'`);
                const now = await valuesOf (page, tables.controls);
                const moved = tables.controls.filter ((c) => c.id !== control.id && now[c.id] !== before[c.id]).map ((c) => c.id);
                if (moved.length > 0)
                    throw new Error ('the drag also moved ' + moved.join (', '));
            },
        });
    }

    for (const control of tables.controls)
        cases.push ({
            name: `${control.id}: a double-click returns it to its default, a wheel notch steps it by 0.15 x 50/256 of the range`,
            run: async ({ page }) =>
            {
                await showPage (page, tables, control.page);
                const index = reference.indexOf (control.id);
                const parameter = parameterOf (control.id);
                const centre = control.kind === 'linear' ? null : await placeOf (page, control.control);
                const thumb = async () =>
                {
                    // A linear slider's double-click lands on its thumb, where a click changes nothing.
                    const value = await valueOf (page, control.id);
                    const p = (value - parameter.min) / span (control.id);
                    const bounds = control.control;
                    return placeOf (page, [bounds[0] + 30 + p * (bounds[2] - 60), bounds[1], 0, bounds[3]]);
                };
                const at = centre ?? await thumb();
                await page.mouse.dblclick (at.x, at.y);
                const held = reference.valuesAfter ([{ index, value: parameter.max }, { index, value: parameter.default }])[index];
                const afterDoubleClick = await valueOf (page, control.id);
                if (afterDoubleClick !== held)
                    throw new Error (`after a double-click it holds ${afterDoubleClick}, its default is held as ${held}`);

                const direction = (afterDoubleClick - parameter.min) / span (control.id) > 0.9 ? -1 : 1;
                const wheelAt = centre ?? await thumb();
                await page.mouse.move (wheelAt.x, wheelAt.y);
                await page.mouse.wheel (0, -100 * direction);
                await waitForValueChange (page, control.id, afterDoubleClick);
                const afterWheel = await valueOf (page, control.id);
                const step = (afterWheel - afterDoubleClick) / span (control.id);
                if (! near (step, direction * wheelStep, 1e-4))
                    throw new Error (`one wheel notch moved it by ${step.toFixed (5)} of the range, expected ${(direction * wheelStep).toFixed (5)}`);
            },
        });

    cases.push ({
        name: 'a typed value in a caption is taken, clamped to the range, and the caption comes back',
        run: async ({ page }) =>
        {
            const table = [
                { id: 'decay', typed: '2.5', expected: 2.5 },
                { id: 'mix', typed: '35 %', expected: 35 },
                { id: 'inputGain', typed: '-30', expected: -24 },
                { id: 'preDelay', typed: '1e9', expected: 19 }, // the label keeps digits, points and minus signs: "19"
            ];
            await showPage (page, tables, 'front');
            for (const { id, typed, expected } of table)
            {
                const control = tables.controls.find ((c) => c.id === id);
                const at = await placeOf (page, control.label);
                await page.mouse.click (at.x, at.y);
                const field = page.locator (`.caption[data-parameter="${id}"] input`);
                await field.fill (typed);
                await field.press ('Enter');
                const index = reference.indexOf (id);
                const held = reference.valuesAfter ([{ index, value: expected }])[index];
                const value = await valueOf (page, id);
                if (! sameWithinFloat (value, held))
                    throw new Error (`typing '${typed}' into ${id}'s caption left ${value}, expected ${held}`);
                if ((await captionOf (page, id)) !== control.caption)
                    throw new Error (`${id}'s caption reads '${await captionOf (page, id)}' after the entry`);
            }
        },
    });

    cases.push ({
        name: 'the page switch over each picture\'s arrow flips between the pages',
        run: async ({ page }) =>
        {
            const steps = [['front', 'pageButtonFront', 'advanced'], ['advanced', 'pageButtonAdvanced', 'front']];
            for (const [from, button, to] of steps)
            {
                await showPage (page, tables, from);
                const at = await windowPlaceOf (page, tables.layout[button]);
                await page.mouse.click (at.x, at.y);
                await page.waitForFunction ((w) => document.getElementById ('editor').dataset.page === w, to, { timeout: 5000 });
                const visible = await page.locator (`.page.${to}`).isVisible();
                if (! visible)
                    throw new Error (`the ${to} page is not visible after the switch`);
            }
        },
    });

    // The controls a room sets are the ones whose values differ between rooms.
    const roomStarts = tables.rooms.map ((_, room) => reference.valuesAfter ([{ room }]));
    const roomControls = tables.controls.filter ((c) => roomStarts.some ((values) => values[reference.indexOf (c.id)] !== roomStarts[0][reference.indexOf (c.id)]));

    cases.push ({
        name: `each of the ${tables.rooms.length} rooms shows its values on every control it sets (${roomControls.length}) and leaves the others`,
        run: async ({ page }) =>
        {
            for (const [room, name] of tables.rooms.entries())
            {
                await showPage (page, tables, 'front');
                const before = await valuesOf (page, tables.controls);
                await chooseRoom (page, room);
                const shown = await page.locator ('.room-selector select option:checked').textContent();
                if (shown !== name)
                    throw new Error (`the selector shows '${shown}' for room ${room}, '${name}'`);
                const after = await valuesOf (page, tables.controls);
                for (const control of tables.controls)
                {
                    const setByRoom = roomControls.includes (control);
                    const expected = setByRoom ? roomStarts[room][reference.indexOf (control.id)] : before[control.id];
                    if (! sameWithinFloat (after[control.id], expected))
                        throw new Error (`after '${name}' ${control.id} shows ${after[control.id]}, expected ${expected}`);
                }
            }
        },
    });

    cases.push ({
        name: 'the command-line box follows the controls and, pasted back, gives every value exactly',
        run: async ({ page }) =>
        {
            await chooseRoom (page, 7);
            for (const [id, pixels] of [['decay', -37], ['mix', 0], ['preDelay', -23]])
            {
                const control = tables.controls.find ((c) => c.id === id);
                const centre = await placeOf (page, control.control);
                if (control.kind === 'linear')
                    await page.mouse.click (centre.x - 20, centre.y);
                else
                    await drag (page, centre, { x: centre.x, y: centre.y + pixels });
            }
            await page.waitForFunction (() => document.getElementById ('command-line').value.includes ('--set decay='), null, { timeout: 5000 });
            const line = await commandLineOf (page);
            if (! line.startsWith ('quellar-render ') || ! line.includes (`--preset "${tables.rooms[7]}"`))
                throw new Error ('the box reads: ' + line);
            const before = await valuesOf (page, tables.controls);
            await chooseRoom (page, 0);
            await pasteCommandLine (page, line);
            await waitForMessage (page, /controls show the command line/);
            const after = await valuesOf (page, tables.controls);
            const differing = tables.controls.filter ((c) => after[c.id] !== before[c.id]).map ((c) => `${c.id} ${after[c.id]} != ${before[c.id]}`);
            if (differing.length > 0)
                throw new Error ('after pasting the box back: ' + differing.join (', ') + ` (line: ${line})`);
        },
    });

    cases.push ({
        name: 'a pasted command line sets what quellar-render would hold, and bad ones say why and change nothing',
        run: async ({ page }) =>
        {
            const dark = tables.rooms.indexOf ('Dark Room L');
            const good = `quellar-render in.wav out.wav --preset "Dark Room L" --set decay=2.5 --set=mix=30.5 --set inputGain=-30 --float`;
            await pasteCommandLine (page, good);
            await waitForMessage (page, /clamped to -24/);
            const expected = reference.valuesAfter ([{ room: dark }, { index: reference.indexOf ('decay'), value: 2.5 },
                                                     { index: reference.indexOf ('mix'), value: 30.5 }, { index: reference.indexOf ('inputGain'), value: -24 }]);
            for (const control of tables.controls)
            {
                const value = await valueOf (page, control.id);
                if (value !== expected[reference.indexOf (control.id)])
                    throw new Error (`after '${good}' ${control.id} shows ${value}, expected ${expected[reference.indexOf (control.id)]}`);
            }
            if (! (await page.locator ('input[name="render-format"][value="float32"]').isChecked()))
                throw new Error ('--float did not choose 32-bit float');

            const bad = [
                ['quellar-render a.wav b.wav --set colour=3', /unknown parameter ID 'colour' \(valid: verbAlgo, /],
                ['quellar-render a.wav b.wav --sett decay=3', /unknown option '--sett'/],
                ['quellar-render a.wav b.wav --set decay=long', /--set decay: 'long' is not a number/],
                ['quellar-render a.wav b.wav --set decay', /--set expects ID=VALUE/],
                ['quellar-render a.wav b.wav --preset "Big Hall"', /unknown preset 'Big Hall' \(valid: 0 "Classic Room S"/],
                ['quellar-render a.wav b.wav --preset "Dark Room L', /quote is not closed/],
                ['quellar-render a.wav b.wav --float --bits 24', /--float and --bits: choose one/],
                ['quellar-render a.wav b.wav --set', /--set needs a value/],
            ];
            const unchanged = await valuesOf (page, tables.controls);
            for (const [line, pattern] of bad)
            {
                await pasteCommandLine (page, line);
                const message = await waitForMessage (page, pattern, 5000).catch (async () =>
                {
                    throw new Error (`'${line}' gave no message matching ${pattern}: ${(await messages (page)).map ((m) => m.text).join (' | ')}`);
                });
                if (message.kind !== 'error' || ! /nothing changed/.test (message.text))
                    throw new Error (`'${line}' gave ${message.kind} '${message.text}'`);
                const now = await valuesOf (page, tables.controls);
                if (tables.controls.some ((c) => now[c.id] !== unchanged[c.id]))
                    throw new Error (`'${line}' changed the controls`);
            }
        },
    });

    return cases;
}

export async function runOnOnePage (browser, url, cases, report)
{
    const session = await openPage (browser, url);
    try
    {
        for (const test of cases)
            await report (test.name, () => test.run (session));
        if (session.problems.length > 0)
            await report ('the page logged no errors', async () => { throw new Error (session.problems.join (' | ')); });
    }
    finally
    {
        await session.close();
    }
}
