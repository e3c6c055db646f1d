#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace fv3
{

/** Four floats side by side in one vector register, through the compiler's vector extension
    (GCC and clang), so that independent recursions share instructions. Each lane does what the
    scalar code does, so the bits are the same. */
namespace lanes
{
constexpr std::size_t width = 4;

using floats = float __attribute__ ((vector_size (16)));
using ints = std::int32_t __attribute__ ((vector_size (16)));
using uints = std::uint32_t __attribute__ ((vector_size (16)));

inline ints bits (floats values) noexcept
{
    ints result;
    std::memcpy (&result, &values, sizeof result);
    return result;
}

/** All ones in each lane that holds a zero or a normal number, which flush leaves as it is, in
    either FPU mode. Read from the bits: the magnitude plus the smallest normal's bits passes
    the smallest normal's double for a normal number, and wraps negative for an infinity or NaN.
    (Where the FPU reads subnormals as zero, flush keeps one too; this reports it, to be safe.) */
inline ints normalorzero (floats values) noexcept
{
    constexpr std::uint32_t smallestNormal = 0x00800000;
    const ints magnitude = bits (values) & std::numeric_limits<std::int32_t>::max();
    const auto shifted = reinterpret_cast<ints> (reinterpret_cast<uints> (magnitude) + smallestNormal);
    return (shifted >= static_cast<std::int32_t> (2 * smallestNormal)) | (magnitude == 0);
}

/** Swaps rows and columns of a 4 x 4 block. */
inline void transpose (floats (&rows)[width]) noexcept
{
    const floats low01 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 1, 5);
    const floats low23 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 1, 5);
    const floats high01 = __builtin_shufflevector (rows[0], rows[1], 2, 6, 3, 7);
    const floats high23 = __builtin_shufflevector (rows[2], rows[3], 2, 6, 3, 7);
    rows[0] = __builtin_shufflevector (low01, low23, 0, 1, 4, 5);
    rows[1] = __builtin_shufflevector (low01, low23, 2, 3, 6, 7);
    rows[2] = __builtin_shufflevector (high01, high23, 0, 1, 4, 5);
    rows[3] = __builtin_shufflevector (high01, high23, 2, 3, 6, 7);
}

/** From four pairs of neighbouring floats, the first of each pair into `firsts` and the second
    into `seconds`: each pair comes in one 8-byte load. */
inline void splitpairs (const float* a, const float* b, const float* c, const float* d, floats& firsts, floats& seconds) noexcept
{
    using twodoubles = double __attribute__ ((vector_size (16)));
    double pa, pb, pc, pd;
    std::memcpy (&pa, a, sizeof pa);
    std::memcpy (&pb, b, sizeof pb);
    std::memcpy (&pc, c, sizeof pc);
    std::memcpy (&pd, d, sizeof pd);
    const auto ab = reinterpret_cast<floats> (twodoubles {pa, pb});
    const auto cd = reinterpret_cast<floats> (twodoubles {pc, pd});
    firsts = __builtin_shufflevector (ab, cd, 0, 2, 4, 6);
    seconds = __builtin_shufflevector (ab, cd, 1, 3, 5, 7);
}

/** Whether every lane of a mask is set. */
inline bool all (ints mask) noexcept { return (mask[0] & mask[1] & mask[2] & mask[3]) != 0; }

} // namespace lanes

} // namespace fv3
