// The Listen panel: choosing the sound (a file, or the module's demo phrase), playing it looped
// through the reverb, and bypassing the reverb to hear it dry. A chosen file is read both ways
// at once: decoded by the browser for listening, and opened by the module's reader, as
// quellar-render opens it, for rendering. What each of them says goes to the message area.

import { countOddSamples, describeChannels, describeLength, describeOddSamples } from './sample-check.js';

class ChannelsRefused extends Error {}

export class ListenPanel
{
    constructor ({ player, probeClient, messages, inputLimit, demoRate, fileInput, demoButton, playButton, bypassButton, info, meter, meterText })
    {
        this.player = player;
        this.probeClient = probeClient;
        this.messages = messages;
        this.inputLimit = inputLimit;
        this.demoRate = demoRate;
        this.elements = { fileInput, demoButton, playButton, bypassButton, info, meter, meterText };
        this.metering = false;
        this.source = null;
        this.listeners = new Set();
        this.choosing = 0;

        fileInput.addEventListener ('change', () =>
        {
            if (fileInput.files.length > 0)
                this.chooseFile (fileInput.files[0]);
        });
        demoButton.addEventListener ('click', () => this.chooseDemo());
        playButton.addEventListener ('click', () => this.togglePlay());
        bypassButton.addEventListener ('click', () =>
        {
            const on = bypassButton.getAttribute ('aria-pressed') !== 'true';
            bypassButton.setAttribute ('aria-pressed', String (on));
            player.setBypass (on);
        });
    }

    onSourceChange (listener)
    {
        this.listeners.add (listener);
    }

    setSource (source)
    {
        this.source = source;
        this.player.setSource (source?.playable ?? null);
        this.showPlaying();
        this.elements.info.textContent = source?.description ?? 'No sound chosen yet.';
        for (const listener of this.listeners)
            listener (source);
    }

    showPlaying()
    {
        const { playButton, bypassButton } = this.elements;
        playButton.disabled = ! this.source?.playable;
        playButton.textContent = this.player.isPlaying() ? 'Stop' : 'Play';
        bypassButton.disabled = ! this.source?.playable;
    }

    async togglePlay()
    {
        try
        {
            if (this.player.isPlaying())
                this.player.stop();
            else
                await this.player.play();
            this.messages.clear ('audio');
        }
        catch (error)
        {
            this.messages.error ('Cannot play: ' + (error?.message ?? error), 'audio');
        }
        this.showPlaying();
        this.meterWhilePlaying();
    }

    /** The output meter follows the sound while it plays, and the tail after it. */
    meterWhilePlaying()
    {
        if (this.metering)
            return;
        this.metering = true;
        const { meter, meterText } = this.elements;
        const update = () =>
        {
            const db = this.player.outputPeakDb();
            meter.value = Number.isFinite (db) ? Math.max (-60, db) : -60;
            meter.dataset.db = Number.isFinite (db) ? db.toFixed (2) : '-inf';
            meterText.textContent = db > -90 ? db.toFixed (1) + ' dBFS' : 'silent';
            if (this.player.isPlaying() || db > -90)
                requestAnimationFrame (update);
            else
                this.metering = false;
        };
        requestAnimationFrame (update);
    }

    clearSourceMessages()
    {
        for (const topic of ['source', 'source-note', 'samples'])
            this.messages.clear (topic);
    }

    chooseDemo()
    {
        this.clearSourceMessages();
        try
        {
            const playable = this.player.demoBuffer();
            this.setSource ({
                kind: 'demo',
                name: 'demo',
                playable,
                render: { kind: 'demo' },
                description: `Demo phrase (quellar-render --demo's): ${describeLength (playable.length, playable.sampleRate)}, plays at ${playable.sampleRate} Hz, renders at ${this.demoRate} Hz.`,
            });
        }
        catch (error)
        {
            this.messages.error ('The demo phrase could not be made: ' + (error?.message ?? error), 'source');
        }
    }

    async chooseFile (file)
    {
        const attempt = ++this.choosing;
        this.clearSourceMessages();
        this.player.stop();
        this.elements.info.textContent = `Reading '${file.name}'…`;
        if (file.size === 0)
        {
            this.setSource (null);
            this.messages.error (`'${file.name}' is empty: there is no sound in it to play or render.`, 'source');
            return;
        }

        const [probed, decoded] = await Promise.allSettled ([this.probeClient.probe (file), this.decode (file)]);
        if (attempt !== this.choosing)
            return; // another file was chosen meanwhile
        const reader = probed.status === 'fulfilled' ? probed.value : { readable: false, message: probed.reason?.message ?? String (probed.reason) };
        const playable = decoded.status === 'fulfilled' ? decoded.value : null;
        let playError = null;
        if (decoded.status === 'rejected')
            playError = decoded.reason instanceof ChannelsRefused ? decoded.reason.message
                                                                  : `the browser cannot decode it (${decoded.reason?.message || decoded.reason})`;
        this.report (file, reader, playable, playError);
    }

    async decode (file)
    {
        const buffer = await this.player.decode (await file.arrayBuffer());
        if (buffer.numberOfChannels > 2)
            throw new ChannelsRefused (`${buffer.numberOfChannels} channels; the reverb takes mono or stereo`);
        return buffer;
    }

    /** The source for what could be read, and the messages for what could not. */
    report (file, reader, playable, playError)
    {
        const name = `'${file.name}'`;
        let render = null, description = name + ': ';
        if (reader.readable)
        {
            render = { kind: 'file' };
            description += `${reader.sampleRate} Hz, ${describeChannels (reader.channels)}, ${describeLength (reader.frames, reader.sampleRate)}, read as quellar-render reads it.`;
            if (reader.note)
                this.messages.warning (`${name}: ${reader.note}.`, 'source-note');
        }
        else if (reader.needsBrowser && playable !== null)
        {
            render = { kind: 'decoded' };
            description += `${describeChannels (playable.numberOfChannels)}, ${describeLength (playable.length, playable.sampleRate)}, decoded by the browser at ${playable.sampleRate} Hz (quellar-render reads only WAV, AIFF and FLAC).`;
        }
        else
            description += 'not usable.';

        if (playable === null && reader.readable)
            this.messages.warning (`${name} cannot be played here: ${playError}. It still renders, as quellar-render reads it.`, 'source');
        else if (playable === null && reader.needsBrowser)
            this.messages.error (`${name} is neither a WAV, AIFF or FLAC file nor a sound the browser can decode: ${playError}. Choose another file.`, 'source');
        else if (playable === null)
            this.messages.error (`${name} cannot be used: ${reader.message}.`, 'source');
        else if (! reader.readable && ! reader.needsBrowser)
            this.messages.error (`${name} cannot be rendered: ${reader.message}. It plays as the browser decodes it.`, 'source');

        // The reader's counts are the file's own; the browser's are of what it resampled for listening.
        const oddSamples = reader.readable ? reader.oddSamples : playable !== null ? countOddSamples (playable, this.inputLimit) : null;
        const odd = oddSamples === null ? null : describeOddSamples (oddSamples, this.inputLimit);
        if (odd !== null)
            this.messages.warning (`${name}: ${odd}`, 'samples');

        this.setSource ({ kind: 'file', name: file.name, file, playable, render, decoded: playable, description });
    }
}
