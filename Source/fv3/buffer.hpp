#pragma once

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
