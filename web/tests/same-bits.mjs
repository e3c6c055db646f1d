// The web build's bits and cost in the browser: every golden render through the WebAssembly
// module of each build (with and without SIMD) against the hashes the native builds pin, and the
// reverb's cost per frame there beside the native build's, measured in the same run.
//
//   node same-bits.mjs --module DIR [--module DIR...] [--native-speed COMMAND]
//
// Each DIR holds quellar-golden.mjs and quellar-golden.wasm (build-web, build-web-scalar).
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { launchBrowser, serveFolders } from './browser.mjs';

const args = process.argv.slice(2);
const modules = [];
let nativeSpeed = null;
for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--module') modules.push(path.resolve(args[++i]));
    else if (args[i] === '--native-speed') nativeSpeed = args[++i];
    else throw new Error(`unknown argument ${args[i]}`);
}
if (modules.length === 0) throw new Error('no --module DIR');

const server = await serveFolders(Object.fromEntries(modules.map((dir, i) => [`/m${i}/`, dir])));
const browser = await launchBrowser();
let failures = 0;
try {
    const page = await browser.newPage();
    await page.goto(`${server.url}/blank.html`);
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
}
console.log(failures === 0 ? 'same bits in the browser: every case passed' : `same bits in the browser: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
