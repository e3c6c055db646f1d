#include "delay.hpp"

#include <algorithm>
#include <cstdio>
#include <new>

namespace fv3
{

namespace
{
/** Copies the stored signal of a line of length L (oldest first from `position`) into `to`,
    which holds n samples and has been zero-filled: when shrinking the oldest L - n are dropped,
    when growing the survivors land at n - L .. n - 1 so the silence comes out first. */
void movesignal (const float* from, long length, long position, float* to, long n)
{
    const long dropped = std::max (0L, length - n);
    const long start = std::max (0L, n - length);

    for (long j = dropped; j < length; ++j)
        to[start + j - dropped] = from[wrapindex (position + j, length)];
}
} // namespace

void delay_f::allocationfailed (long n)
{
    std::fprintf (stderr, "delay::setsize(%ld) bad_alloc\n", n);
    throw;
}

void delay_f::setsize (long n)
{
    if (n < 0)
        return;

    if (n <= capacity)
    {
        // Reserved: resize in place through the scratch buffer, without allocating.
        std::fill (scratch.get(), scratch.get() + n, 0.0f);
        movesignal (samples.get(), length, position, scratch.get(), n);
        std::copy (scratch.get(), scratch.get() + n, samples.get());
        length = n;
        position = 0;
        return;
    }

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
        allocationfailed (n);
    }

    movesignal (samples.get(), length, position, fresh.get(), n);

    samples = std::move (fresh);
    scratch.reset();
    capacity = 0;
    length = n;
    position = 0;
}

void delay_f::reserve (long n)
{
    if (n <= capacity || n <= 0)
        return;

    std::unique_ptr<float[]> fresh, freshScratch;

    try
    {
        fresh = newbuffer (n);
        freshScratch = newbuffer (n);
    }
    catch (const std::bad_alloc&)
    {
        allocationfailed (n);
    }

    if (length > 0)
        std::copy (samples.get(), samples.get() + length, fresh.get());

    samples = std::move (fresh);
    scratch = std::move (freshScratch);
    capacity = n;
}

void delay_f::mute() noexcept
{
    if (samples == nullptr || length == 0)
        return;

    std::fill (samples.get(), samples.get() + length, 0.0f);
    position = 0;
}

} // namespace fv3
