// The page's settings: one reverb instance of the module holds them, as the plug-in's parameters
// would, and every view reads them back from it. A parameter keeps its value when a write lands
// within a float's precision of it, so what it holds depends on the writes before: every change
// is announced as the operation that made it, and the worklet's reverb repeats the same
// operations from the same start to hold the very same values.

import { applyRoomAndWrites } from './room-and-writes.js';

export class ReverbSettings
{
    constructor (module, tables)
    {
        this.module = module;
        this.tables = tables;
        this.parameters = tables.parameters;
        this.reverb = module._qr_create();
        this.listeners = new Set();
        this.log = [];
        this.logging = true;
        this.roomIndex = this.indexOf ('verbAlgo');
        this.pageIndex = this.indexOf ('pageNum');
        this.roomStarts = tables.rooms.map ((_, room) => this.valuesFor (room, []));
    }

    indexOf (id)
    {
        return this.parameters.findIndex ((parameter) => parameter.id === id);
    }

    get (index)
    {
        return this.module._qr_get_value (this.reverb, index);
    }

    values()
    {
        return this.parameters.map ((_, index) => this.get (index));
    }

    room()
    {
        return Math.round (this.get (this.roomIndex));
    }

    /** Writes one parameter as a host does (the module clamps it and keeps what a plug-in keeps). */
    set (index, plainValue)
    {
        if (! Number.isFinite (plainValue))
            return;
        const roomBefore = this.room();
        this.module._qr_set_value (this.reverb, index, plainValue);
        this.announce ({ kind: 'set', index, value: plainValue, roomChanged: this.room() !== roomBefore });
    }

    /** Loads a factory room into the current settings, as the editor's room selector does. */
    loadRoom (room)
    {
        this.module._qr_load_room (this.reverb, room);
        this.announce ({ kind: 'room', room, roomChanged: true });
    }

    /** Starts again from a new instance, then the room and the writes: where quellar-render
        starts for the same command line. A null room keeps the new instance's room. */
    startAfresh (room, soundWrites)
    {
        // The page shown stays as it is.
        const writes = [...soundWrites, { index: this.pageIndex, value: this.get (this.pageIndex) }];
        this.module._qr_destroy (this.reverb);
        this.reverb = this.module._qr_create();
        applyRoomAndWrites (this.module, this.reverb, this.roomIndex, room, writes);
        this.log = [];
        this.announce ({ kind: 'fresh', room, writes, roomChanged: true });
    }

    /** The operations since this instance was made, for a reverb made later to repeat. */
    operations()
    {
        return this.log.slice();
    }

    /** Once the later reverb has repeated them and follows every change, the log is dropped. */
    stopLogging()
    {
        this.log = [];
        this.logging = false;
    }

    onChange (listener)
    {
        this.listeners.add (listener);
        return () => this.listeners.delete (listener);
    }

    announce (change)
    {
        if (this.logging)
            this.log.push (change);
        for (const listener of this.listeners)
            listener (change);
    }

    /** The values a new instance holds after `room` (null: its own) and `writes`: what
        quellar-render holds for that command line. Read from the module, never from a copy. */
    valuesFor (room, writes)
    {
        const fresh = this.module._qr_create();
        applyRoomAndWrites (this.module, fresh, this.roomIndex, room, writes);
        const values = this.parameters.map ((_, index) => this.module._qr_get_value (fresh, index));
        this.module._qr_destroy (fresh);
        return values;
    }

    /** The current settings as quellar-render takes them: the room, then the values that
        differ from what that room gives a new instance (the page shown is no sound setting).
        Each value is one that, written after the room, makes the module hold it exactly. */
    asRoomAndWrites()
    {
        const room = this.room();
        const start = this.roomStarts[room];
        const writes = [];
        this.values().forEach ((value, index) =>
        {
            if (index !== this.roomIndex && index !== this.pageIndex && value !== start[index])
                writes.push ({ index, value: this.inputHolding (room, index, value) });
        });
        return { room, writes };
    }

    /** A value that, written after `room`, leaves parameter `index` holding exactly `value`:
        the value itself, or a neighbouring float where the trip through 0..1 moves it. */
    inputHolding (room, index, value)
    {
        const holds = (candidate) => this.valuesFor (room, [{ index, value: candidate }])[index] === value;
        if (holds (value))
            return value;
        for (const steps of [1, -1, 2, -2, 3, -3])
        {
            const candidate = neighbourFloat (value, steps);
            if (holds (candidate))
                return candidate;
        }
        return value;
    }
}

const floatBits = new DataView (new ArrayBuffer (4));

/** The float `steps` representable values away from `value` (toward +infinity for positive steps). */
function neighbourFloat (value, steps)
{
    floatBits.setFloat32 (0, value);
    let bits = floatBits.getInt32 (0);
    const towardPositive = steps > 0;
    for (let i = 0; i < Math.abs (steps); ++i)
        bits += (bits >= 0) === towardPositive ? 1 : -1;
    floatBits.setInt32 (0, bits);
    return floatBits.getFloat32 (0);
}
