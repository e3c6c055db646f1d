#pragma once

#include <cmath>

namespace fv3
{

/** Prime test used for delay lengths: 2 passes, other even numbers fail, and an odd m
    passes when no odd d in 3 .. floor(sqrt(m)) divides it (so 1, 3, 5 and 7 pass). */
inline bool isprime (long m) noexcept
{
    if (m == 2)
        return true;

    if (m % 2 == 0)
        return false;

    const auto s = static_cast<long> (std::sqrt (static_cast<double> (m)));

    for (long d = 3; d <= s; d += 2)
        if (m % d == 0)
            return false;

    return true;
}

/** The smallest m >= n that passes isprime (n >= 0; 0 becomes 1). */
inline long nextprime (long n) noexcept
{
    while (!isprime (n))
        ++n;

    return n;
}

} // namespace fv3
