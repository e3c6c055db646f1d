/*
 * Resizing, reserving and clearing for the circular delay. A resize straightens the ring: the
 * stored samples move, oldest first, to a buffer that starts at position 0. Sizes within the
 * reserved capacity reuse the two buffers already held, while a larger one gets a new buffer of
 * exactly that size.
 */
#include "delay.hpp"

#include <algorithm>
#include <cstdio>
#include <new>

namespace fv3
{

namespace
{
constexpr const char* message = "delay::setsize(%ld) bad_alloc\n";
} // namespace

void delay_f::setsize (long n)
{
    if (n < 0)
        return;

    // The stored signal moves unchanged, oldest first from the position.
    const auto oldestfirst = [this] (long j) { return samples.get()[wrapindex (position + j, length)]; };

    if (n <= capacity)
    {
        // Reserved: resize in place through the scratch buffer, without allocating.
        std::fill (scratch.get(), scratch.get() + n, 0.0f);
        movesignal (length, scratch.get(), n, oldestfirst);
        // The detour through scratch is needed because samples is still being read from position
        // onwards while the moved signal is written from 0.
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

    auto fresh = newbuffer (n, message);
    movesignal (length, fresh.get(), n, oldestfirst);

    samples = std::move (fresh);
    // Outgrowing the reservation ends it: with capacity 0, later resizes allocate until reserve is
    // called again.
    scratch.reset();
    capacity = 0;
    length = n;
    position = 0;
}

void delay_f::reserve (long n)
{
    if (n <= capacity || n <= 0)
        return;

    auto fresh = newbuffer (n, message);
    auto freshScratch = newbuffer (n, message);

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
