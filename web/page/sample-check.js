// What in a decoded sound the reverb will not take as it is, said in words for the page.

/** Counts of samples that are not numbers and of samples beyond the reverb's input limit
    (the tables' limits.maximumInputLevel, 60 dB above full scale). */
export function countOddSamples (audioBuffer, inputLimit)
{
    let notNumbers = 0, beyondLimit = 0;
    for (let c = 0; c < audioBuffer.numberOfChannels; ++c)
    {
        const samples = audioBuffer.getChannelData (c);
        for (let i = 0; i < samples.length; ++i)
        {
            const x = samples[i];
            if (x !== x || x === Infinity || x === -Infinity)
                ++notNumbers;
            else if (x > inputLimit || x < -inputLimit)
                ++beyondLimit;
        }
    }
    return { notNumbers, beyondLimit };
}

/** A warning for those counts, or null when every sample is an ordinary one. */
export function describeOddSamples ({ notNumbers, beyondLimit }, inputLimit)
{
    const parts = [];
    if (notNumbers > 0)
        parts.push (`${notNumbers} sample${notNumbers === 1 ? '' : 's'} that ${notNumbers === 1 ? 'is' : 'are'} not a number (NaN or infinite), which the reverb takes as silence`);
    if (beyondLimit > 0)
        parts.push (`${beyondLimit} sample${beyondLimit === 1 ? '' : 's'} beyond ±${inputLimit} (60 dB above full scale), which the reverb limits to ±${inputLimit}`);
    return parts.length === 0 ? null : 'It holds ' + parts.join (', and ') + '. Bypass plays silence for the former and full scale for the latter.';
}

export function describeLength (frames, sampleRate)
{
    const seconds = frames / sampleRate;
    if (seconds < 60)
        return seconds.toFixed (2) + ' s';
    const minutes = Math.floor (seconds / 60);
    return `${minutes} min ${(seconds - 60 * minutes).toFixed (1)} s`;
}

export function describeChannels (count)
{
    return count === 1 ? 'mono' : count === 2 ? 'stereo' : `${count} channels`;
}
