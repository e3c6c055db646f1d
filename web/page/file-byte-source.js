// A file's bytes on request, synchronously (FileReaderSync, so workers only), through a window
// of at most a mebibyte: the module's reader asks for a few bytes at a time, and the file is
// never held whole.

const windowSize = 1 << 20;

export class FileByteSource
{
    constructor (file)
    {
        this.file = file;
        this.reader = new FileReaderSync();
        this.windowStart = 0;
        this.window = new Uint8Array (0);
    }

    get size()
    {
        return this.file.size;
    }

    load (position)
    {
        const end = Math.min (this.file.size, position + windowSize);
        this.window = new Uint8Array (this.reader.readAsArrayBuffer (this.file.slice (position, end)));
        this.windowStart = position;
    }

    /** Copies up to `length` bytes from `position` into `heap` at `destination`; returns how many. */
    read (position, length, heap, destination)
    {
        let copied = 0;
        while (copied < length)
        {
            const at = position + copied;
            if (at >= this.file.size)
                break;
            if (at < this.windowStart || at >= this.windowStart + this.window.length)
                this.load (at);
            const offset = at - this.windowStart;
            const count = Math.min (length - copied, this.window.length - offset);
            heap.set (this.window.subarray (offset, offset + count), destination + copied);
            copied += count;
        }
        return copied;
    }

    /** The first bytes, to tell the kind of file. */
    head (count)
    {
        return new Uint8Array (this.reader.readAsArrayBuffer (this.file.slice (0, count)));
    }
}

/** Whether the first bytes are those of a WAV, AIFF or FLAC file, the ones the module reads. */
export function isReaderFormat (head)
{
    const text = (from, to) => String.fromCharCode (...head.subarray (from, to));
    if (head.length >= 12 && (text (0, 4) === 'RIFF' || text (0, 4) === 'RF64') && text (8, 12) === 'WAVE')
        return true;
    if (head.length >= 12 && text (0, 4) === 'FORM' && (text (8, 12) === 'AIFF' || text (8, 12) === 'AIFC'))
        return true;
    return head.length >= 4 && text (0, 4) === 'fLaC';
}

/** The sample rate a WAV file's header claims, or null: for saying why a reader refused it. */
export function claimedWavRate (head)
{
    const view = new DataView (head.buffer, head.byteOffset, head.byteLength);
    const text = (at) => String.fromCharCode (...head.subarray (at, at + 4));
    if (head.length < 12 || text (8) !== 'WAVE')
        return null;
    for (let at = 12; at + 16 <= head.length; at += 8 + view.getUint32 (at + 4, true) + (view.getUint32 (at + 4, true) & 1))
        if (text (at) === 'fmt ')
            return view.getUint32 (at + 12, true);
    return null;
}
