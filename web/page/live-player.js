// Live listening: the chosen sound, looped, through the reverb in an AudioWorklet. The worklet's
// reverb is made on the first play, from the operations the page's settings went through, and
// from then on every change of the settings is posted to it as it happens.

export class LivePlayer
{
    constructor (compiled, settings)
    {
        this.compiled = compiled;
        this.settings = settings;
        this.context = null;
        this.node = null;
        this.nodeReady = null;
        this.buffer = null;
        this.source = null;
        this.bypassed = false;
        this.analyser = null;
        this.levelSamples = null;
    }

    /** The audio context, made when first needed, at the device's rate. */
    audioContext()
    {
        if (this.context === null)
            this.context = new AudioContext ({ latencyHint: 'playback' });
        return this.context;
    }

    /** Decodes a file's bytes at the context's rate, for listening. */
    decode (bytes)
    {
        return this.audioContext().decodeAudioData (bytes);
    }

    /** The module's demo phrase at the context's rate. */
    demoBuffer()
    {
        const { module } = this.settings;
        const context = this.audioContext();
        const rate = context.sampleRate;
        const frames = module._qr_demo_frames (rate);
        const left = module._malloc (4 * frames), right = module._malloc (4 * frames);
        try
        {
            module._qr_demo_write (rate, left, right);
            const buffer = new AudioBuffer ({ length: frames, numberOfChannels: 2, sampleRate: rate });
            buffer.copyToChannel (module.HEAPF32.subarray (left >> 2, (left >> 2) + frames), 0);
            buffer.copyToChannel (module.HEAPF32.subarray (right >> 2, (right >> 2) + frames), 1);
            return buffer;
        }
        finally
        {
            module._free (left);
            module._free (right);
        }
    }

    ensureNode()
    {
        if (this.nodeReady !== null)
            return this.nodeReady;
        this.nodeReady = (async () =>
        {
            const context = this.audioContext();
            if (context.audioWorklet === undefined)
                throw new Error ('this browser runs audio worklets only on secure pages: open the page over https or from localhost');
            await context.audioWorklet.addModule ('reverb-worklet.js');
            // Reading the operations and listening happen in one go: no change falls between them.
            const node = new AudioWorkletNode (context, 'quellar-reverb', {
                numberOfInputs: 1,
                numberOfOutputs: 1,
                outputChannelCount: [2],
                processorOptions: { wasmModule: this.compiled, operations: this.settings.operations(), roomIndex: this.settings.roomIndex },
            });
            const stopFollowing = this.settings.onChange ((change) => node.port.postMessage (change));
            node.port.postMessage ({ kind: 'bypass', on: this.bypassed });
            const ready = new Promise ((resolve, reject) =>
            {
                node.port.onmessage = (event) =>
                {
                    if (event.data.type === 'ready')
                        resolve();
                    else if (event.data.type === 'failed')
                        reject (new Error ('the audio thread could not start the reverb: ' + event.data.message));
                };
                node.onprocessorerror = () => reject (new Error ('the audio thread stopped the reverb'));
            });
            try
            {
                await ready;
            }
            catch (error)
            {
                stopFollowing();
                throw error;
            }
            this.analyser = new AnalyserNode (context, { fftSize: 2048 });
            this.levelSamples = new Float32Array (this.analyser.fftSize);
            node.connect (context.destination);
            node.connect (this.analyser);
            this.node = node;
            this.settings.stopLogging();
        }) ();
        this.nodeReady.catch (() => { this.nodeReady = null; });
        return this.nodeReady;
    }

    setSource (buffer)
    {
        this.stop();
        this.buffer = buffer;
    }

    isPlaying()
    {
        return this.source !== null;
    }

    async play()
    {
        if (this.buffer === null)
            return;
        const context = this.audioContext();
        await context.resume();
        await this.ensureNode();
        this.stop();
        this.source = new AudioBufferSourceNode (context, { buffer: this.buffer, loop: true });
        this.source.connect (this.node);
        this.source.start();
    }

    /** Stops the sound; the reverb's tail rings out. */
    stop()
    {
        if (this.source === null)
            return;
        this.source.stop();
        this.source.disconnect();
        this.source = null;
    }

    /** The output's peak over the last 2048 frames, in dBFS (-Infinity for silence or before playing). */
    outputPeakDb()
    {
        if (this.analyser === null)
            return -Infinity;
        this.analyser.getFloatTimeDomainData (this.levelSamples);
        let peak = 0;
        for (const x of this.levelSamples)
            peak = Math.max (peak, Math.abs (x));
        return 20 * Math.log10 (peak);
    }

    setBypass (on)
    {
        this.bypassed = on;
        this.node?.port.postMessage ({ kind: 'bypass', on });
    }
}
