#include "allpass.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

namespace fv3
{

namespace
{
// n + m for buffer sizes, saturated so that an absurd request fails to allocate instead of overflowing.
long addsizes (long n, long m) noexcept
{
    return n > LONG_MAX - m ? LONG_MAX : n + m;
}

void zero (const samplestore& buffer, long length) noexcept
{
    std::fill (buffer.get(), buffer.get() + length, 0.0f);
}
} // namespace

//==============================================================================
void allpass_f::setsize (long n)
{
    if (n < 1)
        return;

    auto* fresh = samples.fresh (n, "allpass::setsize(%ld) bad_alloc\n");

    // The stored signal leaves through the filter with input 0, so it is filtered once more on its way.
    movesignal (length, fresh, n, [this] (long) { return process (0.0f); });

    samples.adopt();
    length = n;
    position = 0;
}

void allpass_f::mute() noexcept
{
    if (samples.get() == nullptr || length == 0)
        return;

    zero (samples, length);
    position = 0;
}

//==============================================================================
// The read starts 2 m' ahead of the write, which makes the delay n + m' v. With m' = n that is
// one past the end of the n + m' buffer, so it is wrapped (to the same slot, modulo the length).
long allpassm_f::startposition() const noexcept
{
    return length > 0 ? (2 * modulationLength) % length : 0;
}

void allpassm_f::setsize (long n, long m)
{
    if (n <= 0)
        return;

    const long modulation = std::clamp (m, 0L, n);
    const long total = addsizes (n, modulation);
    const long head = 2 * modulation;
    const long tail = std::min (maxpass, total);

    try
    {
        samples.zeroed (addsizes (addsizes (total, head), tail));
    }
    catch (const std::bad_alloc&)
    {
        // the message names the ring's length: the guards are a detail of how it is kept
        std::fprintf (stderr, "allpassm::setsize(%ld) bad_alloc\n", total);
        throw;
    }
    length = total;
    headGuard = head;
    tailGuard = tail;
    modulationLength = modulation;
    modulationDepth = static_cast<float> (modulation);
    readPosition = startposition();
    writePosition = 0;
    readState = 0.0f;
}

void allpassm_f::mute() noexcept
{
    if (samples.get() == nullptr || length == 0)
        return;

    zero (samples, headGuard + length + tailGuard);
    readState = 0.0f;
    writePosition = 0;
    readPosition = startposition();
    feedback = baseFeedback;
}

//==============================================================================
void allpass2_f::setsize (long innerSize, long outerSize)
{
    if (innerSize <= 0 || outerSize <= 0)
        return;

    try
    {
        innerSamples.zeroed (innerSize);
        outerSamples.zeroed (outerSize);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "allpass2::setsize(%ld,%ld) bad_alloc\n", innerSize, outerSize);
        throw;
    }

    innerLength = innerSize;
    outerLength = outerSize;
    innerPosition = 0;
    outerPosition = 0;
}

void allpass2_f::mute() noexcept
{
    if (innerSamples.get() == nullptr || outerSamples.get() == nullptr)
        return;

    zero (innerSamples, innerLength);
    zero (outerSamples, outerLength);
}

//==============================================================================
// As in allpassm_f: 2 m' is one past the end of the inner buffer when m' = Li, so it is wrapped.
long allpass3_f::startposition() const noexcept
{
    return innerLength > 0 ? (2 * modulationLength) % innerLength : 0;
}

void allpass3_f::setsize (long innerSize, long modulation, long middleSize, long outerSize)
{
    if (innerSize <= 0 || middleSize <= 0 || outerSize <= 0)
        return;

    const long clamped = std::clamp (modulation, 0L, innerSize);
    const long innerTotal = addsizes (innerSize, clamped);

    try
    {
        innerSamples.zeroed (innerTotal);
        middleSamples.zeroed (middleSize);
        outerSamples.zeroed (outerSize);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "allpass3::setsize(%ld,%ld,%ld) bad_alloc\n", innerSize, middleSize, outerSize);
        throw;
    }

    innerLength = innerTotal;
    middleLength = middleSize;
    outerLength = outerSize;
    modulationLength = clamped;
    modulationDepth = static_cast<float> (clamped);
    readPosition = startposition();
    writePosition = 0;
    middlePosition = 0;
    outerPosition = 0;
}

void allpass3_f::mute() noexcept
{
    if (innerSamples.get() == nullptr || middleSamples.get() == nullptr || outerSamples.get() == nullptr)
        return;

    zero (innerSamples, innerLength);
    zero (middleSamples, middleLength);
    zero (outerSamples, outerLength);
    writePosition = 0;
    readPosition = startposition();
}

} // namespace fv3
