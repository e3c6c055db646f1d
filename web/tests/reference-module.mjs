// The served site's own module, run in node beside the browser: what the tests expect comes from
// it (the tables, the values a room gives, renders made straight through its reader and reverb),
// never from copies of the tables.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export async function loadReferenceModule (siteDir)
{
    const { default: createQuellar } = await import (pathToFileURL (path.join (siteDir, 'quellar.mjs')).href);
    let bytes = null;
    const module = await createQuellar ({
        wasmBinary: fs.readFileSync (path.join (siteDir, 'quellar.wasm')),
        readBytes: (position, length, destination) =>
        {
            const count = Math.max (0, Math.min (length, bytes.length - position));
            module.HEAPU8.set (bytes.subarray (position, position + count), destination);
            return count;
        },
    });
    const tables = JSON.parse (module.UTF8ToString (module._qr_tables_json()));
    const indexOf = (id) => tables.parameters.findIndex ((p) => p.id === id);
    const roomIndex = indexOf ('verbAlgo');

    /** A new instance after `ops` ({ room } or { index, value }), read, then freed. */
    const withReverb = (ops, use) =>
    {
        const reverb = module._qr_create();
        try
        {
            for (const op of ops)
                if (op.room !== undefined)
                    module._qr_set_value (reverb, roomIndex, op.room);
                else
                    module._qr_set_value (reverb, op.index, op.value);
            return use (reverb);
        }
        finally
        {
            module._qr_destroy (reverb);
        }
    };
    const join = (parts) =>
    {
        const all = new Float32Array (parts.reduce ((n, p) => n + p.length, 0));
        let at = 0;
        for (const p of parts)
        {
            all.set (p, at);
            at += p.length;
        }
        return all;
    };

    const valuesAfter = (ops) => withReverb (ops, (reverb) => tables.parameters.map ((_, i) => module._qr_get_value (reverb, i)));

    /** An input through the module's reverb in blocks of `blockSize`, as the page's worker
        and quellar-render run it: a file's bytes through the module's reader, or the demo
        phrase at 48 kHz. Returns the rate, the tail and both output channels. */
    const render = (input, ops, blockSize) => withReverb (ops, (reverb) =>
    {
        const source = input.bytes ? openReader (input.bytes) : demoSource();
        try
        {
            module._qr_prepare (reverb, source.rate, blockSize);
            const tail = module._qr_tail_samples (reverb, source.rate);
            const left = module._qr_channel (reverb, 0), right = module._qr_channel (reverb, 1);
            const out = [[], []];
            let tailLeft = tail, ended = false;
            for (;;)
            {
                module.HEAPF32.fill (0, left >> 2, (left >> 2) + blockSize);
                module.HEAPF32.fill (0, right >> 2, (right >> 2) + blockSize);
                const fromInput = ended ? 0 : source.read (left, right, blockSize);
                ended = ended || fromInput < blockSize;
                const fromTail = Math.min (blockSize - fromInput, tailLeft);
                tailLeft -= fromTail;
                const length = fromInput + fromTail;
                if (length === 0)
                    break;
                module._qr_process (reverb, length, source.channels);
                out[0].push (module.HEAPF32.slice (left >> 2, (left >> 2) + length));
                out[1].push (module.HEAPF32.slice (right >> 2, (right >> 2) + length));
            }
            return { rate: source.rate, tail, samples: out.map (join) };
        }
        finally
        {
            source.close();
        }
    });

    const openReader = (fileBytes) =>
    {
        bytes = fileBytes;
        const reader = module._qr_reader_open (fileBytes.length);
        if (reader === 0)
            throw new Error ('the reference reader refused the file: ' + module.UTF8ToString (module._qr_reader_error()));
        return {
            rate: module._qr_reader_rate (reader),
            channels: module._qr_reader_channels (reader),
            read: (left, right, count) =>
            {
                const got = module._qr_reader_read (reader, left, right, count);
                if (got < 0)
                    throw new Error ('the reference reader found damaged data');
                return got;
            },
            close: () => module._qr_reader_close (reader),
        };
    };

    const demoSource = () =>
    {
        const rate = 48000, frames = module._qr_demo_frames (rate);
        const l = module._malloc (4 * frames), r = module._malloc (4 * frames);
        module._qr_demo_write (rate, l, r);
        const phrase = [module.HEAPF32.slice (l >> 2, (l >> 2) + frames), module.HEAPF32.slice (r >> 2, (r >> 2) + frames)];
        module._free (l);
        module._free (r);
        let position = 0;
        return {
            rate,
            channels: 2,
            frames,
            read: (left, right, count) =>
            {
                const length = Math.min (count, frames - position);
                module.HEAPF32.set (phrase[0].subarray (position, position + length), left >> 2);
                module.HEAPF32.set (phrase[1].subarray (position, position + length), right >> 2);
                position += length;
                return length;
            },
            close: () => {},
        };
    };

    /** The module's 24-bit bytes for two channels, as the page's worker writes them. */
    const encodePcm24 = ([left, right]) =>
    {
        const frames = left.length;
        const l = module._malloc (4 * frames), r = module._malloc (4 * frames), out = module._malloc (6 * frames);
        module.HEAPF32.set (left, l >> 2);
        module.HEAPF32.set (right, r >> 2);
        module._qr_encode_pcm24 (l, r, frames, out);
        const bytesOut = Buffer.from (module.HEAPU8.slice (out, out + 6 * frames));
        module._free (l);
        module._free (r);
        module._free (out);
        return bytesOut;
    };

    return { module, tables, indexOf, roomIndex, valuesAfter, render, encodePcm24, demoFrames: () => module._qr_demo_frames (48000) };
}
