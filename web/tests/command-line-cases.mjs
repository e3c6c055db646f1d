// The page's quellar-render command lines without a browser: the served site's own modules in
// node. Words split and quote as a shell has them, every float prints in a form that reads back
// as itself, and pasted lines read as the renderer reads them, or fail with its kind of message.
import path from 'node:path';
import { pathToFileURL } from 'node:url';

async function siteModule (site, file)
{
    return import (pathToFileURL (path.join (site, file)).href);
}

function same (a, b)
{
    return JSON.stringify (a) === JSON.stringify (b);
}

export async function commandLineCases (site, reference)
{
    const { splitWords, quoteWord } = await siteModule (site, 'shell-words.js');
    const { float32Text } = await siteModule (site, 'number-text.js');
    const { formatCommandLine, parseCommandLine } = await siteModule (site, 'render-command-line.js');
    const { tables } = reference;
    const index = (id) => reference.indexOf (id);

    return [
        {
            name: 'command lines split into words as a shell splits them',
            run: () =>
            {
                const table = [
                    [`a 'b c' "d \\"e\\"" f\\ g`, ['a', 'b c', 'd "e"', 'f g']],
                    ['one \\\n two', ['one', 'two']],
                    [`--preset="Dark Room L" --set=mix=30`, ['--preset=Dark Room L', '--set=mix=30']],
                    [`''  ""`, ['', '']],
                    ['  spaced\tout  ', ['spaced', 'out']],
                ];
                for (const [text, words] of table)
                    if (! same (splitWords (text), words))
                        throw new Error (`${JSON.stringify (text)} split into ${JSON.stringify (splitWords (text))}, expected ${JSON.stringify (words)}`);
                for (const word of ["it's", 'two words', 'plain.wav', 'a"b', '$HOME', 'tab\there', 'é.wav'])
                    if (! same (splitWords (quoteWord (word)), [word]))
                        throw new Error (`${JSON.stringify (word)} quoted as ${quoteWord (word)} reads back as ${JSON.stringify (splitWords (quoteWord (word)))}`);
            },
        },
        {
            name: 'every float prints in the shortest form that reads back (as double, then float) as itself',
            run: () =>
            {
                const view = new DataView (new ArrayBuffer (4));
                let state = 99;
                for (let i = 0; i < 100_000; ++i)
                {
                    state = (Math.imul (state, 1664525) + 1013904223) >>> 0;
                    view.setUint32 (0, state);
                    const value = view.getFloat32 (0);
                    if (! Number.isFinite (value))
                        continue;
                    const text = float32Text (value);
                    if (Math.fround (Number (text)) !== value || /e/.test (text) && Math.abs (value) > 1e-6 && Math.abs (value) < 1e21)
                        throw new Error (`${value} printed as ${text}`);
                }
                for (const [value, text] of [[16000.0009765625, '16000.001'], [0.30000001192092896, '0.3'], [-24, '-24'], [0, '0']])
                    if (float32Text (value) !== text)
                        throw new Error (`${value} printed as ${float32Text (value)}, expected ${text}`);
            },
        },
        {
            name: 'pasted command lines read as quellar-render reads them, bad ones fail with its messages',
            run: () =>
            {
                const good = [
                    ['quellar-render a.wav b.wav', { room: null, writes: [], format: null, notes: 0 }],
                    ['/usr/bin/quellar-render a.wav b.wav --preset 3 --bits 24', { room: 3, writes: [], format: 'pcm24', notes: 0 }],
                    ['--preset "dark room l" --set decay=2.5 --float -q', { room: 8, writes: [{ index: index ('decay'), value: 2.5 }], format: 'float32', notes: 0 }],
                    ['in.wav out.wav --set verbAlgo=4 --preset 1', { room: 4, writes: [], format: null, notes: 0 }],
                    ['in.wav out.wav --set mix=150 --bits 16 --tail 3 -j4', { room: null, writes: [{ index: index ('mix'), value: 100 }], format: 'pcm24', notes: 4 }],
                    ['in.wav out.wav --set pageNum=0.7', { room: null, writes: [{ index: index ('pageNum'), value: 1 }], format: null, notes: 0 }],
                ];
                for (const [line, expected] of good)
                {
                    const got = parseCommandLine (line, tables);
                    const shown = { room: got.room, writes: got.writes, format: got.format, notes: got.notes.length };
                    if (! same (shown, expected))
                        throw new Error (`'${line}' read as ${JSON.stringify (shown)} (${got.notes.join ('; ')}), expected ${JSON.stringify (expected)}`);
                }
                const bad = [
                    ['', /the command line is empty/],
                    ['a.wav b.wav --block-size 0', /--block-size: 0 not in 1 to 65536/],
                    ['a.wav b.wav --bits 32', /--bits: 32 not in \{16, 24\}/],
                    ['a.wav b.wav --set decay=nan', /'nan' is not a number/],
                    ['a.wav b.wav --set decay=2.5x', /'2\.5x' is not a number/],
                    ['a.wav b.wav --set =3', /--set expects ID=VALUE, got '=3'/],
                    ['a.wav b.wav --preset 21', /unknown preset '21'/],
                    ['a.wav b.wav --preset 1.5', /unknown preset '1\.5'/],
                    ['a.wav b.wav -x', /unknown option '-x'/],
                ];
                for (const [line, pattern] of bad)
                {
                    let message = null;
                    try
                    {
                        parseCommandLine (line, tables);
                    }
                    catch (error)
                    {
                        message = error.message;
                    }
                    if (message === null || ! pattern.test (message))
                        throw new Error (`'${line}' gave ${message === null ? 'no error' : `'${message}'`}, expected ${pattern}`);
                }
            },
        },
        {
            name: 'a formatted command line reads back to the same room, values and format',
            run: () =>
            {
                const writes = [{ index: index ('eqHiCut'), value: 16000.0009765625 }, { index: index ('decay'), value: Math.fround (2.345678) },
                                { index: index ('outputGain'), value: -0.5 }];
                for (const [format, demo] of [['pcm24', false], ['float32', false], ['float32', true]])
                {
                    const line = formatCommandLine ({ tables, room: 12, writes, format, inputName: "my take's.wav", outputName: 'out.wav', demo });
                    const back = parseCommandLine (line, tables);
                    const expectedFormat = format === 'float32' ? 'float32' : null;
                    if (back.room !== 12 || ! same (back.writes, writes) || back.format !== expectedFormat || back.notes.length !== (demo ? 1 : 0))
                        throw new Error (`'${line}' read back as ${JSON.stringify (back)}`);
                }
            },
        },
    ];
}
