// "Use these settings elsewhere": the quellar-render command line that renders what the page
// renders, kept up to date, with a copy button; and a field that reads a pasted command line
// back into the controls, from a new instance as the renderer starts.

import { formatCommandLine, parseCommandLine } from './render-command-line.js';

export class CommandLinePanel
{
    constructor ({ settings, tables, messages, renderPanel, box, copyButton, pasteField, readButton })
    {
        this.settings = settings;
        this.tables = tables;
        this.messages = messages;
        this.renderPanel = renderPanel;
        this.elements = { box, copyButton, pasteField, readButton };
        this.source = null;
        this.scheduled = false;

        settings.onChange (() => this.schedule());
        renderPanel.onFormatChange (() => this.schedule());
        copyButton.addEventListener ('click', () => this.copy());
        readButton.addEventListener ('click', () => this.read());
        pasteField.addEventListener ('keydown', (event) =>
        {
            if (event.key === 'Enter' && ! event.shiftKey)
            {
                event.preventDefault();
                this.read();
            }
        });
        this.update();
    }

    setSource (source)
    {
        this.source = source;
        this.schedule();
    }

    /** One update per frame, however many changes a drag makes. */
    schedule()
    {
        if (this.scheduled)
            return;
        this.scheduled = true;
        requestAnimationFrame (() =>
        {
            this.scheduled = false;
            this.update();
        });
    }

    update()
    {
        const { room, writes } = this.settings.asRoomAndWrites();
        const source = this.source;
        const inputName = source?.kind === 'file' ? source.name : 'input.wav';
        this.elements.box.value = formatCommandLine ({
            tables: this.tables,
            room,
            writes,
            format: this.renderPanel.format(),
            inputName,
            outputName: inputName.replace (/\.[^.]*$/, '') + '-quellar.wav',
            demo: source?.kind === 'demo',
        });
    }

    async copy()
    {
        this.update();
        const text = this.elements.box.value;
        try
        {
            await navigator.clipboard.writeText (text);
            this.messages.info ('The command line is copied.', 'command');
        }
        catch
        {
            this.elements.box.select();
            this.messages.info ('The command line is selected: copy it with Ctrl+C.', 'command');
        }
    }

    read()
    {
        const text = this.elements.pasteField.value;
        let parsed;
        try
        {
            parsed = parseCommandLine (text, this.tables);
        }
        catch (error)
        {
            this.messages.error ('The command line was not taken, nothing changed: ' + error.message + '.', 'command');
            return;
        }
        this.settings.startAfresh (parsed.room, parsed.writes);
        if (parsed.format !== null)
            this.renderPanel.setFormat (parsed.format);
        const room = this.tables.rooms[this.settings.room()];
        const said = `The controls show the command line's settings: "${room}"` + (parsed.writes.length > 0 ? ` and ${parsed.writes.length} --set value${parsed.writes.length === 1 ? '' : 's'}` : '') + '.';
        if (parsed.notes.length > 0)
            this.messages.warning (said + ' Notes: ' + parsed.notes.join ('; ') + '.', 'command');
        else
            this.messages.info (said, 'command');
    }
}
