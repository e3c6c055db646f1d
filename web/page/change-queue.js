// Changes waiting for the audio thread's next block, in arrays made once: adding and taking
// never allocate. A full queue hands its oldest change to `overflow` at once, so none is lost
// and the order stays as sent.

export const ChangeKind = Object.freeze ({ set: 1, room: 2, bypass: 3, fresh: 4 });

export class ChangeQueue
{
    constructor (capacity, overflow)
    {
        this.kinds = new Int32Array (capacity);
        this.indices = new Int32Array (capacity);
        this.values = new Float32Array (capacity);
        this.capacity = capacity;
        this.head = 0; // next to take
        this.count = 0;
        this.overflow = overflow;
    }

    push (kind, index, value)
    {
        if (this.count === this.capacity)
            this.take (this.overflow);
        const slot = (this.head + this.count) % this.capacity;
        this.kinds[slot] = kind;
        this.indices[slot] = index;
        this.values[slot] = value;
        ++this.count;
    }

    /** Calls apply (kind, index, value) for the oldest change and removes it; false if empty. */
    take (apply)
    {
        if (this.count === 0)
            return false;
        const slot = this.head;
        this.head = (this.head + 1) % this.capacity;
        --this.count;
        apply (this.kinds[slot], this.indices[slot], this.values[slot]);
        return true;
    }
}
