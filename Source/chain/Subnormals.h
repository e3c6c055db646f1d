#pragma once

#include <cmath>
#include <limits>

/** Where the chain's recursions meet numbers too small for a normal float.

    The chain runs with flush-to-zero natively (`juce::ScopedNoDenormals` in SignalChain::process),
    but WebAssembly cannot flush, and there every subnormal would take the slow path and could
    round differently. So each recursion that can decay into them while the chain is awake flushes
    its own state, as the engine does: a state then reaches zero at the same sample in either mode,
    and the web build gives the native bits. */
namespace quellar
{

/** Zero for a subnormal, anything else as it is (NaN and infinities included). */
inline float flushSubnormal (float x) noexcept
{
    return std::abs (x) < std::numeric_limits<float>::min() ? 0.0f : x;
}

} // namespace quellar
