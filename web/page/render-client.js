// The page's side of the render worker: one worker at a time, given the compiled module once;
// a cancelled render ends the worker, and the next request starts another.

export class RenderClient
{
    constructor (compiled)
    {
        this.compiled = compiled;
        this.worker = null;
        this.started = null;
        this.pending = new Map();
        this.nextId = 1;
    }

    start()
    {
        if (this.started !== null)
            return this.started;
        const worker = new Worker ('render-worker.js', { type: 'module' });
        this.worker = worker;
        this.started = new Promise ((resolve, reject) =>
        {
            worker.onmessage = (event) =>
            {
                const message = event.data;
                if (message.type === 'initialised')
                    resolve();
                else
                    this.reply (message);
            };
            worker.onerror = (event) =>
            {
                event.preventDefault();
                const error = new Error ('the render worker failed: ' + (event.message || 'it could not start'));
                reject (error);
                this.failAll (error);
                this.stop();
            };
        });
        worker.postMessage ({ type: 'init', wasmModule: this.compiled });
        return this.started;
    }

    reply (message)
    {
        const request = this.pending.get (message.id);
        if (request === undefined)
            return;
        if (message.type === 'progress')
            request.onProgress?.(message.done, message.total);
        else
        {
            this.pending.delete (message.id);
            if (message.type === 'failed')
                request.reject (new Error (message.message));
            else
                request.resolve (message.result);
        }
    }

    async request (message, transfer = [], onProgress = null)
    {
        await this.start();
        const id = this.nextId++;
        return new Promise ((resolve, reject) =>
        {
            this.pending.set (id, { resolve, reject, onProgress });
            this.worker.postMessage ({ ...message, id }, transfer);
        });
    }

    /** How the module's reader sees a file: its rate, channels and length, or why it refuses it. */
    probe (file)
    {
        return this.request ({ type: 'probe', file });
    }

    /** Renders `job` (see render-worker.js); resolves to the finished file and what it noted. */
    render (job, onProgress)
    {
        const transfer = job.input.kind === 'decoded' ? job.input.channels.map ((channel) => channel.buffer) : [];
        return this.request ({ type: 'render', ...job }, transfer, onProgress);
    }

    failAll (error)
    {
        for (const request of this.pending.values())
            request.reject (error);
        this.pending.clear();
    }

    /** Ends the worker and whatever it was doing. */
    stop()
    {
        this.worker?.terminate();
        this.worker = null;
        this.started = null;
    }

    cancel()
    {
        this.stop();
        this.failAll (new Error ('cancelled'));
    }
}
