// What every browser test shares: a static server for local folders, and Debian's Chromium
// (found on PATH, or QUELLAR_CHROMIUM) driven headless through playwright-core.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

const contentTypes = {
    '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.png': 'image/png', '.ttf': 'font/ttf', '.json': 'application/json',
    '.wav': 'audio/wav', '.txt': 'text/plain',
};

/** Serves each folder under its URL prefix ({ '/': 'dist/web', '/m0/': 'build-web' }) on a free
    port of 127.0.0.1, and an empty page at /blank.html for tests that need only an origin;
    resolves to { url, close }. */
export function serveFolders(folders) {
    const prefixes = Object.keys(folders).sort((a, b) => b.length - a.length);
    const server = http.createServer((request, response) => {
        const urlPath = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        if (urlPath === '/blank.html') {
            response.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>test</title>');
            return;
        }
        const prefix = prefixes.find((p) => urlPath.startsWith(p));
        const root = prefix === undefined ? null : path.resolve(folders[prefix]);
        let file = root === null ? null : path.resolve(root, '.' + urlPath.slice(prefix.length - 1));
        if (file !== null && fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
        // nothing outside the served folders
        if (file === null || !file.startsWith(root + path.sep) || !fs.existsSync(file)) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': contentTypes[path.extname(file)] ?? 'application/octet-stream' });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
    })));
}

function findChromium() {
    if (process.env.QUELLAR_CHROMIUM) return process.env.QUELLAR_CHROMIUM;
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
        } catch { /* not this one */ }
    }
    throw new Error('no Chromium on PATH: install it (scripts/setup web) or set QUELLAR_CHROMIUM');
}

/** Headless Chromium with no background networking (this machine's network is closed). */
export function launchBrowser() {
    return chromium.launch({
        executablePath: findChromium(),
        timeout: 60_000,
        args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
               '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
    });
}
