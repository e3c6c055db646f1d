#pragma once

#include "statevisitor.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace fv3
{

/** Reduces an index into 0 .. length - 1 (length > 0).
    The usual case, at most one length out of range, costs a compare and an add. */
inline long wrapindex (long index, long length) noexcept
{
    if (index < 0)
    {
        index += length;

        if (index < 0)
        {
            index %= length;

            if (index < 0)
                index += length;
        }
    }
    else if (index >= length)
    {
        index -= length;

        if (index >= length)
            index %= length;
    }

    return index;
}

/** std::floor of a value whose floor fits a long, as every read position's does: a conversion
    and a compare, where baseline x86-64 has no rounding instruction. Whole numbers (and -0)
    come back as they are. */
inline float floorwhole (float value) noexcept
{
    const auto truncated = static_cast<float> (static_cast<long> (value));

    if (truncated == value)
        return value;

    return truncated > value ? truncated - 1.0f : truncated;
}

/** Walks `count` frames through a ring of `length` slots from slot `position` on, in runs that
    do not cross the ring's end: run (slot, frame, n) for each, with the run's first slot and its
    first frame. Returns the slot after the last frame. */
template <typename Run>
long ringruns (long position, long length, long count, Run&& run)
{
    for (long frame = 0; frame < count;)
    {
        const long n = std::min (count - frame, length - position);
        run (position, frame, n);
        frame += n;
        position = position + n >= length ? 0 : position + n;
    }

    return position;
}

/** A tap of a ring buffer, as the tap reads it now: `slot` is the slot read now and
    `writeslot` the slot the ring writes next. After each further frame the tap reads the slot
    after the last, so a block's taps can be read from the ring before and after the block. */
struct ringtap
{
    const float* ring;
    long length;
    long slot;
    long writeslot;
    const float* written = nullptr; // if given, what the block writes, frame by frame

    /** Frames 0 .. count - 1 of the block to come, as far as they read what the ring holds now:
        every frame whose slot the block does not write before the frame's read. The rest are
        left for readafter. */
    void readbefore (float* values, long count) const noexcept { read (values, 0, std::min (count, firstwritten())); }

    /** The frames readbefore left, once the block is written: from the ring, which the block
        must not have written twice over (count at most the length), or from `written`. */
    void readafter (float* values, long count) const noexcept
    {
        const long first = std::min (count, firstwritten());

        if (written == nullptr)
            read (values, first, count);
        else
            std::copy (written, written + (count - first), values + first);
    }

private:
    /** The first frame whose slot the block has written by then (the block writes one slot a
        frame from `writeslot` on). */
    long firstwritten() const noexcept
    {
        const long ahead = wrapindex (slot + 1 - writeslot, length);
        return ahead == 0 ? 0 : length - ahead;
    }

    void read (float* values, long from, long to) const noexcept
    {
        // frames from .. to - 1 read consecutive slots
        ringruns (wrapindex (slot + 1 + from, length), length, to - from,
                  [&] (long at, long frame, long n) { std::copy (ring + at, ring + at + n, values + from + frame); });
    }
};

/** A zero-filled buffer of n samples (n > 0). Throws std::bad_alloc when it cannot be had;
    a byte count that would overflow throws before any allocator is asked. */
inline std::unique_ptr<float[]> newbuffer (long n)
{
    return std::unique_ptr<float[]> (new float[static_cast<std::size_t> (n)]());
}

/** newbuffer (n); when it cannot be had, prints `message` (a format taking n) on standard error
    and lets the failure propagate. */
inline std::unique_ptr<float[]> newbuffer (long n, const char* message)
{
    try
    {
        return newbuffer (n);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, message, n);
        throw;
    }
}

/** Sample storage that keeps the largest size it has been given, so that sizing it again
    within that size allocates nothing (a room made smaller and larger again, on the audio
    thread). Allocation failures leave it as it was. */
class samplestore
{
public:
    float* get() const noexcept { return current.get(); }

    /** The current storage, zero-filled over n samples (n > 0), for a signal that starts afresh.
        An allocation failure prints `message` (a format taking n), if given, and propagates. */
    float* zeroed (long n, const char* message = nullptr)
    {
        if (n > currentRoom)
        {
            current = allocate (n, message);
            currentRoom = n;
        }
        else
        {
            std::fill (current.get(), current.get() + n, 0.0f);
        }
        return current.get();
    }

    /** Zero-filled storage of n samples (n > 0) beside the current one, to move the signal
        into while it can still be read; adopt() then makes it current. Growing allocates two
        buffers, so that the next resize within the new size has a spare too. */
    float* fresh (long n, const char* message = nullptr)
    {
        if (n > spareRoom)
        {
            auto grown = allocate (n, message);
            auto nextGrown = allocate (n, message);
            spare = std::move (grown);
            nextSpare = std::move (nextGrown);
            spareRoom = n;
        }
        else
        {
            std::fill (spare.get(), spare.get() + n, 0.0f);
        }
        return spare.get();
    }

    void adopt() noexcept
    {
        std::swap (current, spare);
        std::swap (currentRoom, spareRoom);

        if (nextSpare != nullptr)
        {
            spare = std::move (nextSpare);
            spareRoom = currentRoom;
        }
    }

private:
    static std::unique_ptr<float[]> allocate (long n, const char* message)
    {
        return message != nullptr ? newbuffer (n, message) : newbuffer (n);
    }

    std::unique_ptr<float[]> current, spare, nextSpare;
    long currentRoom = 0, spareRoom = 0;
};

/** Moves a stored signal of `length` samples, which `next` yields oldest first, into the
    zero-filled buffer `to` of n samples: shrinking drops the oldest length - n, growing puts
    the survivors at n - length .. n - 1, so the silence in front comes out first. */
template <typename Next>
void movesignal (long length, float* to, long n, Next&& next)
{
    const long dropped = std::max (0L, length - n);
    const long start = std::max (0L, n - length);

    for (long j = 0; j < length; ++j)
    {
        const float x = next (j);

        if (j >= dropped)
            to[start + j - dropped] = x;
    }
}

} // namespace fv3
