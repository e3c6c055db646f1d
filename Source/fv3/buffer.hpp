#pragma once

#include <memory>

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

} // namespace fv3
