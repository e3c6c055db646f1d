#pragma once

#include <cstdint>

namespace fv3
{

/** The sequence of the C library's default generator (the additive feedback generator of the GNU
    C library) after srand (seed), as an object of its own: no process-wide state, no lock, and
    the same values in every process and on every thread. */
class randomsequence_f
{
public:
    explicit randomsequence_f (unsigned int seed = 1) noexcept { reseed (seed); }

    /** Starts the sequence again, as srand (seed) does (0 counts as 1). */
    void reseed (unsigned int seed) noexcept
    {
        std::int32_t word = seed == 0 ? 1 : static_cast<std::int32_t> (seed);
        std::uint32_t initial[34];
        initial[0] = static_cast<std::uint32_t> (word);

        // 16807 x word mod (2^31 - 1), in 32 bits (Schrage's method)
        for (int i = 1; i < 31; ++i)
        {
            const std::int32_t hi = word / 127773;
            const std::int32_t lo = word % 127773;
            word = 16807 * lo - 2836 * hi;
            if (word < 0)
                word += 2147483647;
            initial[i] = static_cast<std::uint32_t> (word);
        }

        for (int i = 31; i < 34; ++i)
            initial[i] = initial[i - 31];

        for (int i = 0; i < 34; ++i)
            ring[i] = initial[i];
        position = 0;

        for (int i = 0; i < 310; ++i) // the first 310 values are discarded
            advance();
    }

    /** The next value, 0 .. 2^31 - 1, as rand() would return it. */
    long next() noexcept { return static_cast<long> (advance() >> 1); }

private:
    // r[k] = r[k - 31] + r[k - 3], over the last 34 values kept in a ring
    std::uint32_t advance() noexcept
    {
        const std::uint32_t value = ring[wrapped (position + 3)] + ring[wrapped (position + 31)];
        ring[position] = value;
        position = wrapped (position + 1);
        return value;
    }

    /** p modulo 34 for p below 68 (a compare: the division would cost more than the rest). */
    static int wrapped (int p) noexcept
    {
        return p >= 34 ? p - 34 : p;
    }

    std::uint32_t ring[34] {};
    int position = 0;
};

} // namespace fv3
