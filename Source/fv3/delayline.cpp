#include "delayline.hpp"

#include "primes.hpp"

#include <algorithm>
#include <cstdio>
#include <new>

namespace fv3
{

void delayline_f::mute()
{
    if (samples.get() == nullptr || length == 0)
        return;

    std::fill (samples.get(), samples.get() + length, 0.0f);
}

long delayline_f::p_ (float ms)
{
    const auto n = static_cast<long> (static_cast<double> (ms * sampleRate) * 0.001);
    return (primeMode && n >= 0) ? nextprime (n) : n;
}

void delayline_f::setsize (long n)
{
    if (n <= 0)
        return;

    auto* fresh = samples.fresh (n, "delayline::setsize(%ld) bad_alloc\n");

    // Newest first from the position, to n - L .. n - 1 when growing, to 0 .. n - 1 when
    // shrinking (the n newest only); the position then restarts at 0.
    const long kept = std::min (n, length);
    const long start = std::max (0L, n - length);

    for (long j = 0; j < kept; ++j)
        fresh[start + j] = samples.get()[wrapindex (position + j, length)];

    samples.adopt();
    length = n;
    position = 0;
}

} // namespace fv3
