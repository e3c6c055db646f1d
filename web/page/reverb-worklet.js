// The reverb on the audio thread. The module is instantiated here from the compiled code the page
// hands over, so nothing is fetched. Once it runs, nothing here allocates or takes a lock: the
// views over the module's two channel buffers are made once, and changes from the page wait in a
// preallocated queue until the start of the next block. A fresh start (a pasted command line), in
// its turn among the changes, takes the running reverb back to a new instance's values, writes
// the new settings and resets it, in place.

import createQuellar from './quellar.mjs';
import { ChangeKind, ChangeQueue } from './change-queue.js';
import { applyRoomAndWrites } from './room-and-writes.js';

const preparedBlockSize = 1024; // more than any render quantum Chromium uses

class ReverbProcessor extends AudioWorkletProcessor
{
    constructor (options)
    {
        super();
        const { wasmModule, operations, roomIndex } = options.processorOptions;
        this.roomIndex = roomIndex;
        this.module = null;
        this.running = null;  // { reverb, left, right }
        this.fresh = null;    // the settings of the latest fresh start still queued
        this.bypassed = false;
        this.applyChange = (kind, index, value) => this.apply (kind, index, value);
        this.queue = new ChangeQueue (1024, this.applyChange);
        this.early = [];      // messages before the module is there
        this.port.onmessage = (event) => this.receive (event.data);

        // The worklet's scope has no URL class: naming the file keeps the glue from making one.
        createQuellar ({
            locateFile: (file) => file,
            instantiateWasm (imports, done)
            {
                WebAssembly.instantiate (wasmModule, imports).then ((instance) => done (instance));
                return {};
            },
        }).then ((module) => this.start (module, operations),
                 (error) => this.port.postMessage ({ type: 'failed', message: String (error?.message ?? error) }));
    }

    /** A new instance, set up as quellar-render would, prepared, with views over its buffers. */
    makeReverb (room, writes)
    {
        const module = this.module;
        const reverb = module._qr_create();
        applyRoomAndWrites (module, reverb, this.roomIndex, room, writes);
        module._qr_prepare (reverb, sampleRate, preparedBlockSize);
        return { reverb, ...this.viewsOf (reverb) };
    }

    viewsOf (reverb)
    {
        const heap = this.module.HEAPF32.buffer;
        return {
            left: new Float32Array (heap, this.module._qr_channel (reverb, 0), preparedBlockSize),
            right: new Float32Array (heap, this.module._qr_channel (reverb, 1), preparedBlockSize),
        };
    }

    /** The page's operations since its settings were made, repeated from the same start. */
    start (module, operations)
    {
        this.module = module;
        this.running = this.makeReverb (null, []);
        for (const operation of operations)
            this.repeat (operation);
        for (const message of this.early)
            this.receive (message);
        this.early = null;
        this.port.postMessage ({ type: 'ready' });
    }

    /** One of the page's operations, at once (before audio runs). */
    repeat (operation)
    {
        const { module } = this;
        if (operation.kind === 'set')
            module._qr_set_value (this.running.reverb, operation.index, operation.value);
        else if (operation.kind === 'room')
            module._qr_load_room (this.running.reverb, operation.room);
        else if (operation.kind === 'fresh')
        {
            module._qr_destroy (this.running.reverb);
            this.running = this.makeReverb (operation.room, operation.writes);
        }
    }

    receive (message)
    {
        if (this.module === null)
        {
            this.early.push (message);
            return;
        }
        if (message.kind === 'set')
            this.queue.push (ChangeKind.set, message.index, message.value);
        else if (message.kind === 'room')
            this.queue.push (ChangeKind.room, message.room, 0);
        else if (message.kind === 'bypass')
            this.queue.push (ChangeKind.bypass, message.on ? 1 : 0, 0);
        else if (message.kind === 'fresh')
        {
            // Two fresh starts within one block: the later settings serve both.
            this.fresh = message;
            this.queue.push (ChangeKind.fresh, 0, 0);
        }
    }

    apply (kind, index, value)
    {
        const reverb = this.running.reverb;
        if (kind === ChangeKind.set)
            this.module._qr_set_value (reverb, index, value);
        else if (kind === ChangeKind.room)
            this.module._qr_load_room (reverb, index);
        else if (kind === ChangeKind.bypass)
            this.bypassed = index === 1;
        else if (kind === ChangeKind.fresh && this.fresh !== null)
        {
            const { room, writes } = this.fresh;
            this.module._qr_restart (reverb);
            applyRoomAndWrites (this.module, reverb, this.roomIndex, room, writes);
            this.module._qr_reset (reverb);
        }
    }

    process (inputs, outputs)
    {
        const output = outputs[0];
        if (this.module === null)
        {
            for (let c = 0; c < output.length; ++c)
                output[c].fill (0);
            return true;
        }

        while (this.queue.take (this.applyChange))
            ;

        // The module's memory does not grow once prepared; were it to, the views would be
        // empty and are made again (the one case that allocates).
        if (this.running.left.length === 0)
            Object.assign (this.running, this.viewsOf (this.running.reverb));

        const input = inputs[0];
        const inputChannels = Math.min (2, input.length);
        const frames = output[0].length;
        for (let start = 0; start < frames; start += preparedBlockSize)
            this.processBlock (input, inputChannels, output, start, Math.min (preparedBlockSize, frames - start));
        return true;
    }

    processBlock (input, inputChannels, output, start, length)
    {
        const { left, right, reverb } = this.running;
        if (inputChannels === 0)
            left.fill (0, 0, length);
        else
            for (let i = 0; i < length; ++i)
                left[i] = input[0][start + i];
        if (inputChannels > 1)
            for (let i = 0; i < length; ++i)
                right[i] = input[1][start + i];

        this.module._qr_process (reverb, length, Math.max (1, inputChannels));

        const outLeft = output[0], outRight = output.length > 1 ? output[1] : null;
        if (this.bypassed)
        {
            // The dry input, made safe for the speakers: NaN as silence, full scale at most.
            for (let i = 0; i < length; ++i)
            {
                const l = inputChannels > 0 ? input[0][start + i] : 0;
                const r = inputChannels > 1 ? input[1][start + i] : l;
                outLeft[start + i] = l === l ? Math.max (-1, Math.min (1, l)) : 0;
                if (outRight !== null)
                    outRight[start + i] = r === r ? Math.max (-1, Math.min (1, r)) : 0;
            }
            return;
        }
        for (let i = 0; i < length; ++i)
        {
            outLeft[start + i] = left[i];
            if (outRight !== null)
                outRight[start + i] = right[i];
        }
    }
}

registerProcessor ('quellar-reverb', ReverbProcessor);
