#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cfenv>
#include <cmath>
#include <limits>

/** Where the chain's recursions meet numbers too small for a normal float.

    The chain runs with the FPU's IEEE handling of them, whatever mode the host left it in:
    flushing to zero in hardware would make the bits depend on the host, and WebAssembly cannot
    flush at all. Instead each recursion that can decay into them flushes its own state, which
    keeps the slow arithmetic of subnormals out of the audio thread. */
namespace quellar
{

/** Zero for a subnormal, anything else as it is (NaN and infinities included). */
inline float flushSubnormal (float x) noexcept
{
    return std::abs (x) < std::numeric_limits<float>::min() ? 0.0f : x;
}

/** IEEE arithmetic for subnormals for the scope's lifetime, then the host's mode again. */
class ScopedIeeeSubnormals
{
public:
    ScopedIeeeSubnormals() noexcept
    {
        // The environment holds the flush-to-zero bits where the machine has them (MXCSR, FPCR).
        std::fegetenv (&hostEnvironment);
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
    }

    ~ScopedIeeeSubnormals() noexcept { std::fesetenv (&hostEnvironment); }

    ScopedIeeeSubnormals (const ScopedIeeeSubnormals&) = delete;
    ScopedIeeeSubnormals& operator= (const ScopedIeeeSubnormals&) = delete;

private:
    std::fenv_t hostEnvironment {};
};

} // namespace quellar
