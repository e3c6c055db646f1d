#include "SoftClipTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
float fromBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

std::uint32_t toBits (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

/** Checks x and -x against std::tanh: within 1e-6, and exactly odd. */
void expectCloseToTanh (float x)
{
    const auto expected = std::tanh (x);
    const auto got = softClipTanh (x);
    ASSERT_LE (std::abs ((double) got - (double) expected), 1.0e-6) << "x = " << x;
    ASSERT_EQ (toBits (softClipTanh (-x)), toBits (-got)) << "x = " << x;
}
} // namespace

TEST (SoftClipTanh, StaysWithinAMillionthOfTanhAcrossTheFloats)
{
    // every 251st positive float, zero and the subnormals to the largest finite number
    const auto last = toBits (std::numeric_limits<float>::max());
    for (std::uint32_t bits = 0; bits <= last; bits += 251)
        expectCloseToTanh (fromBits (bits));

    // each side of the points where the formula changes, and where tanh rounds to 1
    for (auto seam : { 0.3f, 9.5f, 9.0109f })
    {
        auto x = std::nextafter (seam, 0.0f);
        for (int step = 0; step < 2000; ++step, x = std::nextafter (x, 20.0f))
            expectCloseToTanh (x);
    }
}

TEST (SoftClipTanh, KeepsTheRelativePrecisionOfSmallInputs)
{
    for (auto x : { 1.0e-30f, 1.0e-12f, 1.0e-6f, 3.0e-4f, 0.01f, 0.29f })
        EXPECT_NEAR (softClipTanh (x) / std::tanh (x), 1.0f, 1.0e-6f) << x;
}

TEST (SoftClipTanh, SpecialValuesBehaveAsInTanh)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ (softClipTanh (infinity), 1.0f);
    EXPECT_EQ (softClipTanh (-infinity), -1.0f);
    EXPECT_EQ (toBits (softClipTanh (0.0f)), toBits (0.0f));
    EXPECT_EQ (toBits (softClipTanh (-0.0f)), toBits (-0.0f));
    EXPECT_TRUE (std::isnan (softClipTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (softClipTanh (1.0e30f), 1.0f);
}
