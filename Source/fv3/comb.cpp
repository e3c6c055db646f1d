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

    auto* fresh = samples.fresh (n, "comb::setsize(%ld) bad_alloc\n");

    // The stored signal leaves through the filter with input 0, so it is filtered once more on its way.
    movesignal (length, fresh, n, [this] (long) { return process (0.0f); });

    samples.adopt();
    length = n;
    position = 0;
    lowpassState = 0.0f;
}

void comb_f::mute() noexcept
{
    if (samples.get() == nullptr || length == 0)
        return;

    std::fill (samples.get(), samples.get() + length, 0.0f);
    position = 0;
    lowpassState = 0.0f;
}

} // namespace fv3
