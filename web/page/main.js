// Starts the page: the module, the editor over it, and the listening, rendering and command-line
// panels, all reading and writing the one set of settings.

import { compileReverbModule, instantiateReverbModule, readTables } from './module-loader.js';
import { loadOutlineFont } from './outline-font.js';
import { ReverbSettings } from './reverb-settings.js';
import { EditorView } from './editor-view.js';
import { MessageArea } from './message-area.js';
import { LivePlayer } from './live-player.js';
import { RenderClient } from './render-client.js';
import { ListenPanel } from './listen-panel.js';
import { RenderPanel } from './render-panel.js';
import { CommandLinePanel } from './command-line-panel.js';

const byId = (id) => document.getElementById (id);

async function start()
{
    const listenMessages = byId ('listen-messages'), renderMessages = byId ('render-messages');
    const messages = new MessageArea (byId ('messages'), {
        'source': listenMessages, 'source-note': listenMessages, 'samples': listenMessages, 'audio': listenMessages,
        'render': renderMessages, 'render-notes': renderMessages,
        'command': byId ('command-messages'),
    });
    try
    {
        const [compiled, captionFont] = await Promise.all ([compileReverbModule(), loadOutlineFont ('DMSans-Regular.ttf')]);
        const module = await instantiateReverbModule (compiled);
        const tables = readTables (module);
        byId ('version').textContent = tables.version;

        const settings = new ReverbSettings (module, tables);
        new EditorView (byId ('editor'), tables, settings, captionFont);

        // Files are looked at in a worker of their own, so that choosing one never waits for a render.
        const renderClient = new RenderClient (compiled);
        const listen = new ListenPanel ({
            player: new LivePlayer (compiled, settings),
            probeClient: new RenderClient (compiled),
            messages,
            inputLimit: tables.limits.maximumInputLevel,
            demoRate: tables.renderOptions.demoRate,
            fileInput: byId ('audio-file'),
            demoButton: byId ('use-demo'),
            playButton: byId ('play'),
            bypassButton: byId ('bypass'),
            info: byId ('source-info'),
            meter: byId ('output-level'),
            meterText: byId ('output-level-text'),
        });
        const render = new RenderPanel ({
            renderClient,
            settings,
            tables,
            messages,
            formatInputs: document.querySelectorAll ('input[name="render-format"]'),
            renderButton: byId ('render'),
            cancelButton: byId ('cancel-render'),
            progress: byId ('render-progress'),
            status: byId ('render-status'),
            download: byId ('download'),
        });
        const commandLine = new CommandLinePanel ({
            settings,
            tables,
            messages,
            renderPanel: render,
            box: byId ('command-line'),
            copyButton: byId ('copy-command'),
            pasteField: byId ('paste-command'),
            readButton: byId ('read-command'),
        });
        listen.onSourceChange ((source) =>
        {
            render.setSource (source);
            commandLine.setSource (source);
        });
        document.body.dataset.ready = 'true';
    }
    catch (error)
    {
        messages.error ('The page could not start: ' + (error?.message ?? error));
        document.body.dataset.ready = 'failed';
    }
}

start();
