#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace softclip
{
/** condition ? ifTrue : ifFalse as a mask on the bits. Both sides are computed anyway, so the
    compiler keeps the loop around it free of branches (it would otherwise branch around a side
    it thinks might raise a floating-point exception, and not vectorise). */
inline float select (bool condition, float ifTrue, float ifFalse) noexcept
{
    const std::uint32_t mask = 0u - static_cast<std::uint32_t> (condition);
    std::uint32_t trueBits, falseBits;
    std::memcpy (&trueBits, &ifTrue, sizeof (ifTrue));
    std::memcpy (&falseBits, &ifFalse, sizeof (ifFalse));
    const std::uint32_t bits = (trueBits & mask) | (falseBits & ~mask);
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}
} // namespace softclip

/** tanh for the saturation curve: within 1e-6 of std::tanh for every float, exactly odd, and
    free of branches and library calls so that a loop over a block of samples vectorises.
    Infinities give +-1; a NaN stays a NaN. */
inline float softClipTanh (float x) noexcept
{
    using softclip::select;
    const float a = std::fabs (x);

    // Near zero the odd series to x^9: its first dropped term is below 1.6e-8 for |x| < 0.3,
    // and small inputs keep their relative precision.
    const float a2 = a * a;
    const float series = a + a * a2 * (-1.0f / 3.0f + a2 * (2.0f / 15.0f + a2 * (-17.0f / 315.0f + a2 * (62.0f / 2835.0f))));

    // Elsewhere 1 - 2 / (e^2a + 1), with e^2a = 2^k 2^f, k = round (2a log2 e) and |f| <= 1/2.
    // Beyond 9.5 the result rounds to 1 anyway; the cap keeps 2^k a normal number.
    const float capped = select (a < 9.5f, a, 9.5f);
    const float t = capped * 2.88539008177792681f;

    // t + 1.5 2^23 rounds t to a whole number k, which lands in the low bits of the sum
    // (a float add rather than a conversion, which could trap and keeps the loop from vectorising)
    constexpr float roundingBias = 12582912.0f;
    const float biased = t + roundingBias;
    const float f = t - (biased - roundingBias);

    // 2^f = e^(f ln 2) from its series to the eighth power (truncation below 3e-9)
    constexpr float ln2 = 0.693147180559945309f;
    constexpr float c2 = ln2 * ln2 / 2.0f, c3 = c2 * ln2 / 3.0f, c4 = c3 * ln2 / 4.0f, c5 = c4 * ln2 / 5.0f;
    constexpr float c6 = c5 * ln2 / 6.0f, c7 = c6 * ln2 / 7.0f, c8 = c7 * ln2 / 8.0f;
    const float fraction = 1.0f + f * (ln2 + f * (c2 + f * (c3 + f * (c4 + f * (c5 + f * (c6 + f * (c7 + f * c8)))))));

    std::uint32_t biasedBits;
    std::memcpy (&biasedBits, &biased, sizeof (biased));
    const std::uint32_t exponentBits = (biasedBits - 0x4b400000u + 127u) << 23;
    float whole;
    std::memcpy (&whole, &exponentBits, sizeof (whole));

    const float far = 1.0f - 2.0f / (fraction * whole + 1.0f);

    // A NaN fails the compare and takes the series, which keeps it.
    const float magnitude = select (a >= 0.3f, far, series);
    return std::copysign (magnitude, x);
}
