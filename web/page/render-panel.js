// The Render panel: the chosen sound with its whole tail into a stereo WAV file, 24-bit PCM or
// 32-bit float, in the render worker, with a progress bar; the finished file is offered as a
// download.

import { sampleFormats } from './wav-file.js';
import { describeLength } from './sample-check.js';

function outputName (source)
{
    if (source.kind === 'demo')
        return 'demo-wet.wav';
    const base = source.name.replace (/\.[^.]*$/, '') || 'render';
    return base + '-quellar.wav';
}

function describeSize (bytes)
{
    return bytes < 1 << 20 ? (bytes / 1024).toFixed (0) + ' KB' : (bytes / (1 << 20)).toFixed (1) + ' MB';
}

export class RenderPanel
{
    constructor ({ renderClient, settings, tables, messages, formatInputs, renderButton, cancelButton, progress, status, download })
    {
        this.renderClient = renderClient;
        this.settings = settings;
        this.tables = tables;
        this.messages = messages;
        this.elements = { formatInputs, renderButton, cancelButton, progress, status, download };
        this.source = null;
        this.running = false;
        this.formatListeners = new Set();
        this.downloadUrl = null;

        renderButton.addEventListener ('click', () => this.render());
        cancelButton.addEventListener ('click', () => this.renderClient.cancel());
        for (const input of formatInputs)
            input.addEventListener ('change', () => this.formatListeners.forEach ((listener) => listener (this.format())));
    }

    format()
    {
        return [...this.elements.formatInputs].find ((input) => input.checked)?.value ?? 'pcm24';
    }

    setFormat (format)
    {
        for (const input of this.elements.formatInputs)
            input.checked = input.value === format;
        this.formatListeners.forEach ((listener) => listener (format));
    }

    onFormatChange (listener)
    {
        this.formatListeners.add (listener);
    }

    setSource (source)
    {
        this.source = source;
        this.showState();
    }

    showState()
    {
        const { renderButton, cancelButton, progress } = this.elements;
        renderButton.disabled = this.running || ! this.source?.render;
        cancelButton.hidden = ! this.running;
        progress.hidden = ! this.running;
    }

    /** The input as the worker takes it. The browser's samples are copied, so the ones the
        player loops stay. */
    jobInput (source)
    {
        if (source.render.kind === 'decoded')
        {
            const decoded = source.decoded;
            const channels = [];
            for (let c = 0; c < decoded.numberOfChannels; ++c)
                channels.push (decoded.getChannelData (c).slice());
            return { kind: 'decoded', sampleRate: decoded.sampleRate, channels };
        }
        return source.render.kind === 'file' ? { kind: 'file', file: source.file } : { kind: 'demo' };
    }

    async render()
    {
        const source = this.source;
        if (! source?.render || this.running)
            return;
        const { progress, status, download } = this.elements;
        this.running = true;
        this.messages.clear ('render');
        this.messages.clear ('render-notes');
        download.hidden = true;
        progress.value = 0;
        status.textContent = 'Starting…';
        this.showState();

        const format = this.format();
        const { room, writes } = this.settings.asRoomAndWrites();
        const name = outputName (source);
        try
        {
            const result = await this.renderClient.render ({
                input: this.jobInput (source),
                room,
                writes,
                roomIndex: this.settings.roomIndex,
                format,
                blockSize: this.tables.renderOptions.blockSize,
            }, (done, total) =>
            {
                progress.value = total > 0 ? done / total : 0;
                status.textContent = `Rendering… ${Math.floor (100 * progress.value)} %`;
            });
            this.offer (result, name, format);
            if (result.notes.length > 0)
                this.messages.warning ('The render is done, with notes: ' + result.notes.join ('; ') + '.', 'render-notes');
        }
        catch (error)
        {
            const cancelled = error?.message === 'cancelled';
            status.textContent = cancelled ? 'Cancelled.' : 'Not rendered.';
            if (! cancelled)
                this.messages.error (`Cannot render '${source.name}': ${error?.message ?? error}.`, 'render');
        }
        finally
        {
            this.running = false;
            this.showState();
        }
    }

    /** The finished file as a download link, and the download itself. */
    offer (result, name, format)
    {
        const { status, download } = this.elements;
        if (this.downloadUrl !== null)
            URL.revokeObjectURL (this.downloadUrl);
        this.downloadUrl = URL.createObjectURL (result.blob);
        download.href = this.downloadUrl;
        download.download = name;
        download.textContent = `Download ${name} (${describeSize (result.blob.size)})`;
        download.hidden = false;
        status.textContent = `Rendered ${describeLength (result.frames, result.sampleRate)} at ${Math.round (result.sampleRate)} Hz, ${sampleFormats[format].describe}, ${describeLength (result.tail, result.sampleRate)} of it tail.`;
        download.click();
    }
}
