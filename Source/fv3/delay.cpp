#include "delay.hpp"

#include <algorithm>
#include <cstdio>
#include <new>

namespace fv3
{

void delay_f::setsize (long n)
{
    if (n < 0)
        return;

    if (n == 0)
    {
        samples.reset();
        length = 0;
        position = 0;
        return;
    }

    std::unique_ptr<float[]> fresh;

    try
    {
        fresh = newbuffer (n);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "delay::setsize(%ld) bad_alloc\n", n);
        throw;
    }

    // Oldest first from the position; when shrinking the oldest L - n are dropped, when
    // growing the survivors land at n - L .. n - 1 so the silence comes out first.
    const long dropped = std::max (0L, length - n);
    const long start = std::max (0L, n - length);

    for (long j = 0; j < length; ++j)
    {
        const long i = wrapindex (position + j, length);

        if (j >= dropped)
            fresh[start + j - dropped] = samples[i];
    }

    samples = std::move (fresh);
    length = n;
    position = 0;
}

void delay_f::mute() noexcept
{
    if (samples == nullptr || length == 0)
        return;

    std::fill (samples.get(), samples.get() + length, 0.0f);
    position = 0;
}

} // namespace fv3
