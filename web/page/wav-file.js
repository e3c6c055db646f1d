// The header of the stereo WAV files the page writes: 24-bit PCM, or 32-bit IEEE float with the
// fact chunk that format asks for. It is made last, when the number of frames is known.

export const sampleFormats = {
    pcm24: { bytesPerFrame: 6, describe: '24-bit PCM' },
    float32: { bytesPerFrame: 8, describe: '32-bit float' },
};

const largestDataSize = 0xffffffff - 64;

/** Whether `frames` stereo frames of `format` fit in one WAV file (its sizes are 32-bit). */
export function fitsInWav (format, frames)
{
    return frames * sampleFormats[format].bytesPerFrame <= largestDataSize;
}

export function wavHeader (format, sampleRate, frames)
{
    const float = format === 'float32';
    const { bytesPerFrame } = sampleFormats[format];
    const dataSize = frames * bytesPerFrame;
    const fmtSize = float ? 18 : 16;
    const factSize = float ? 12 : 0;
    const header = new DataView (new ArrayBuffer (12 + 8 + fmtSize + factSize + 8));
    let at = 0;
    const text = (value) =>
    {
        for (const character of value)
            header.setUint8 (at++, character.charCodeAt (0));
    };
    const u16 = (value) => { header.setUint16 (at, value, true); at += 2; };
    const u32 = (value) => { header.setUint32 (at, value, true); at += 4; };

    text ('RIFF');
    u32 (header.byteLength - 8 + dataSize);
    text ('WAVE');
    text ('fmt ');
    u32 (fmtSize);
    u16 (float ? 3 : 1);
    u16 (2);
    u32 (Math.round (sampleRate));
    u32 (Math.round (sampleRate) * bytesPerFrame);
    u16 (bytesPerFrame);
    u16 (float ? 32 : 24);
    if (float)
    {
        u16 (0);
        text ('fact');
        u32 (4);
        u32 (frames);
    }
    text ('data');
    u32 (dataSize);
    return new Uint8Array (header.buffer);
}
