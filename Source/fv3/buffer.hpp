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
