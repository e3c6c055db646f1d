#include <fv3/portablemath.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

/** Distance in units in the last place between two finite floats of the same sign. */
std::uint32_t ulpsApart (float a, float b)
{
    const auto x = bitsOf (a), y = bitsOf (b);
    return x > y ? x - y : y - x;
}

/** Every float from `from` up to `to` in steps of `stride` representable floats. */
template <typename Visit>
void forEachFloat (float from, float to, std::uint32_t stride, Visit&& visit)
{
    for (auto x = from; x < to;)
    {
        visit (x);
        auto bits = bitsOf (x) + stride;
        std::memcpy (&x, &bits, sizeof (x));
    }
}
/** FNV-1a over the bits of `f` on every `stride`th float from `from` to `to`. */
template <typename Function>
std::uint64_t hashOfResults (float from, float to, std::uint32_t stride, Function f)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    forEachFloat (from, to, stride, [&] (float x)
                  {
                      hash ^= bitsOf (f (x));
                      hash *= 0x100000001b3ull;
                  });
    return hash;
}

/** `portable` against `exact` (the function in double, rounded once to float) on every
    `stride`th float from `from` to `to`: within one unit in the last place everywhere, and the
    correctly rounded value but for at most one argument in 100,000. */
template <typename Portable, typename Exact>
void expectAlmostAlwaysCorrectlyRounded (float from, float to, std::uint32_t stride, long atLeast, Portable portable, Exact exact)
{
    long count = 0, inexact = 0;
    forEachFloat (from, to, stride, [&] (float x)
                  {
                      const auto expected = static_cast<float> (exact (static_cast<double> (x)));
                      const auto got = portable (x);
                      if (expected == 0.0f)
                          ASSERT_EQ (got, 0.0f) << x;
                      else
                          ASSERT_LE (ulpsApart (got, expected), 1u) << x;
                      inexact += got != expected;
                      ++count;
                  });
    EXPECT_GT (count, atLeast);
    EXPECT_LE (inexact, count / 100000) << inexact << " of " << count;
}
} // namespace

// Against tan in double rounded once to float (the correctly rounded value but in the rarest
// cases), over the arguments filter design meets: pi f / fs from 1 Hz at 384 kHz to Nyquist.
TEST (PortableTan, IsWithinOneUlpAndAlmostAlwaysCorrectlyRounded)
{
    expectAlmostAlwaysCorrectlyRounded (8.0e-6f, 1.5707f, 97, 100000, fv3::portabletan, [] (double x) { return std::tan (x); });
}

TEST (PortableTan, IsOddAndPeriodicAndKeepsItsSpecialValues)
{
    forEachFloat (1.0e-3f, 3.0f, 9973, [] (float x)
                  { EXPECT_EQ (bitsOf (fv3::portabletan (-x)), bitsOf (-fv3::portabletan (x))) << x; });

    EXPECT_EQ (fv3::portabletan (0.0f), 0.0f);
    EXPECT_NEAR (fv3::portabletan (4.0f), std::tan (4.0), 2e-6);   // beyond a quarter turn
    EXPECT_NEAR (fv3::portabletan (-2.0f), std::tan (-2.0), 2e-6); // and before
    EXPECT_TRUE (std::isnan (fv3::portabletan (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (fv3::portabletan (std::numeric_limits<float>::infinity())));
}

// The point of it: the same bits on every machine. The hash covers 2.8 million arguments; a build
// for another CPU (the aarch64 one runs this under emulation) must give the same.
TEST (PortableTan, GivesTheSameBitsOnEveryMachine)
{
    EXPECT_EQ (hashOfResults (1.0e-6f, 1.5707f, 61, fv3::portabletan), 14881299859543746548ull);
}

// Against log10 in double rounded once to float, from the smallest subnormal to the largest
// float: the decay gains take it of small bases, the ducker of levels near full scale.
TEST (PortableLog10, IsWithinOneUlpAndAlmostAlwaysCorrectlyRounded)
{
    expectAlmostAlwaysCorrectlyRounded (std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), 331, 6000000,
                                        fv3::portablelog10, [] (double x) { return std::log10 (x); });
}

TEST (PortableLog10, IsExactAtPowersOfTenAndKeepsTheSpecialValues)
{
    EXPECT_EQ (fv3::portablelog10 (1.0f), 0.0f);
    EXPECT_EQ (fv3::portablelog10 (10.0f), 1.0f);
    EXPECT_EQ (fv3::portablelog10 (1000.0f), 3.0f);
    EXPECT_EQ (fv3::portablelog10 (0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isnan (fv3::portablelog10 (-1.0f)));
    EXPECT_TRUE (std::isnan (fv3::portablelog10 (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (fv3::portablelog10 (std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
}

TEST (PortableLog10, GivesTheSameBitsOnEveryMachine)
{
    EXPECT_EQ (hashOfResults (1.0e-30f, 1.0e30f, 1021, fv3::portablelog10), 9084196222935990891ull);
}
