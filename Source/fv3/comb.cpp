#include "comb.hpp"

#include <algorithm>
#include <cstdio>
#include <new>

namespace fv3
{

void comb_f::setsize (long n)
{
    if (n < 1)
        return;

    std::unique_ptr<float[]> fresh;

    try
    {
        fresh = newbuffer (n);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "comb::setsize(%ld) bad_alloc\n", n);
        throw;
    }

    // The stored signal leaves through the feedback form with input 0, oldest first:
    // L - n outputs are dropped when shrinking, the rest land at the end of the new buffer.
    const long dropped = std::max (0L, length - n);
    const long start = std::max (0L, n - length);

    for (long j = 0; j < length; ++j)
    {
        const float output = process (0.0f);

        if (j >= dropped)
            fresh[start + j - dropped] = output;
    }

    samples = std::move (fresh);
    length = n;
    position = 0;
    lowpassState = 0.0f;
}

void comb_f::mute() noexcept
{
    if (samples == nullptr || length == 0)
        return;

    std::fill (samples.get(), samples.get() + length, 0.0f);
    position = 0;
    lowpassState = 0.0f;
}

} // namespace fv3
