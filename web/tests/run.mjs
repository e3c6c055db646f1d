// The web page's browser tests: the site folder served on a free port of 127.0.0.1, Debian's
// Chromium (on PATH, or QUELLAR_CHROMIUM) driven headless, every case a line of its own.
//
//   node run.mjs SITE_DIR [--screenshots DIR] [--input-wav FILE] [--compare-with FILE.wav] [--skip-long]
//
// --screenshots DIR   where front.png and advanced.png go (default: a temporary folder)
// --input-wav FILE    writes the render case's input there, for rendering it natively
// --compare-with FILE checks the page's float render of that input against FILE bit for bit
//                     (the case prints the quellar-render command line that renders the same)
// --skip-long         leaves out the 10-minute render
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, serveFolders } from './browser.mjs';
import { loadReferenceModule } from './reference-module.mjs';
import { openPage, withDeadline } from './page-driver.mjs';
import { controlsCases, runOnOnePage } from './controls-cases.mjs';
import { screenshotCases } from './screenshot-cases.mjs';
import { runBadInput } from './bad-input-cases.mjs';
import { pageRenderCases } from './page-render-cases.mjs';
import { listenCases } from './listen-cases.mjs';
import { commandLineCases } from './command-line-cases.mjs';

const caseDeadline = 180_000;
const longCaseDeadline = 900_000;

function parseArguments (args)
{
    const options = { site: null, screenshots: null, inputWav: null, compareWith: null, skipLong: false };
    for (let i = 0; i < args.length; ++i)
    {
        const takeValue = () =>
        {
            if (i + 1 >= args.length)
                throw new Error (`${args[i]} needs a value`);
            return path.resolve (args[++i]);
        };
        if (args[i] === '--screenshots')
            options.screenshots = takeValue();
        else if (args[i] === '--input-wav')
            options.inputWav = takeValue();
        else if (args[i] === '--compare-with')
            options.compareWith = takeValue();
        else if (args[i] === '--skip-long')
            options.skipLong = true;
        else if (! args[i].startsWith ('--') && options.site === null)
            options.site = path.resolve (args[i]);
        else
            throw new Error (`unknown argument '${args[i]}'`);
    }
    if (options.site === null)
        throw new Error ('usage: node run.mjs SITE_DIR [--screenshots DIR] [--input-wav FILE] [--compare-with FILE.wav] [--skip-long]');
    for (const file of ['index.html', 'quellar.mjs', 'quellar.wasm'])
        if (! fs.existsSync (path.join (options.site, file)))
            throw new Error (`${options.site} has no ${file}: build the site first (cmake --build --preset web)`);
    return options;
}

const options = parseArguments (process.argv.slice (2));
const screenshots = options.screenshots ?? fs.mkdtempSync (path.join (os.tmpdir (), 'quellar-screenshots-'));
let passed = 0, failed = 0;

async function report (name, run, deadline = caseDeadline)
{
    const started = Date.now();
    const lines = [];
    try
    {
        const detail = await withDeadline (Promise.resolve().then (() => run ((line) => lines.push (line))), deadline, name);
        ++passed;
        console.log (`ok   ${name} (${((Date.now() - started) / 1000).toFixed (1)} s)${typeof detail === 'string' ? ': ' + detail : ''}`);
    }
    catch (error)
    {
        ++failed;
        console.log (`FAIL ${name}: ${error?.message ?? error}`);
    }
    for (const line of lines)
        console.log (line);
}

const reference = await loadReferenceModule (options.site);
for (const test of await commandLineCases (options.site, reference))
    await report (test.name, test.run);

const server = await serveFolders ({ '/': options.site });
let browser = null;
try
{
    browser = await withDeadline (launchBrowser(), 60_000, 'starting Chromium');

    await report ('the page loads nothing from elsewhere than its own folder', async () =>
    {
        const session = await openPage (browser, server.url);
        try
        {
            const elsewhere = session.requested.filter ((url) => ! url.startsWith (server.url + '/') && ! /^(data|blob):/.test (url));
            if (elsewhere.length > 0)
                throw new Error ('it asked for ' + elsewhere.join (', '));
            return `${session.requested.length} requests, all to ${server.url}`;
        }
        finally
        {
            await session.close();
        }
    });

    for (const test of screenshotCases (reference, screenshots))
        await report (test.name, () => test.run ({ browser, url: server.url }));

    await runOnOnePage (browser, server.url, controlsCases (reference), report);

    await runBadInput (browser, server.url, reference, report);

    await runOnOnePage (browser, server.url, listenCases (reference), report);

    const session = await openPage (browser, server.url);
    try
    {
        for (const test of pageRenderCases (reference, options))
            await report (test.name, (log) => test.run ({ ...session, log }), test.long ? longCaseDeadline : caseDeadline);
        if (session.problems.length > 0)
            await report ('the render page logged no errors', async () => { throw new Error (session.problems.join (' | ')); });
    }
    finally
    {
        await session.close();
    }
}
catch (error)
{
    ++failed;
    console.log (`FAIL the test run itself: ${error?.stack ?? error}`);
}
finally
{
    await withDeadline (browser?.close() ?? Promise.resolve(), 30_000, 'closing Chromium').catch ((error) => console.log (`FAIL ${error.message}`));
    await withDeadline (server.close(), 10_000, 'closing the server').catch ((error) => console.log (`FAIL ${error.message}`));
}

console.log (`screenshots in ${screenshots}`);
console.log (`${passed} passed, ${failed} failed`);
process.exit (failed === 0 ? 0 : 1);
