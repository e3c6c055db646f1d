#pragma once

#include "buffer.hpp"

namespace fv3
{

/** Delay line for many taps, written and read a block of frames at a time. After `write`, frame
    j of that block hears the input of d samples before it at window (d)[j]. The signal is kept
    twice over, one copy behind the other, so that every window is contiguous: a tap then costs
    the same few instructions for each frame of the block, and they vectorise. */
class tapline_f
{
public:
    /** The most frames one `write` takes. */
    static constexpr long maxblock = 64;

    /** Room for taps up to n - 1 samples back; the content is discarded. n <= 0 is ignored.
        Storage only grows, so sizing again within the largest size allocates nothing. On
        allocation failure prints "tapline::setsize(n) bad_alloc", rethrows and keeps the
        line as it was. */
    void setsize (long n)
    {
        if (n <= 0)
            return;

        samples.zeroed (2 * (n + maxblock), "tapline::setsize(%ld) bad_alloc\n");
        length = n;
        ring = n + maxblock;
        position = blockStart = 0;
    }

    long getsize() const noexcept { return length; }

    /** Zeroes the signal. */
    void mute() noexcept
    {
        if (ring > 0)
            std::fill (samples.get(), samples.get() + 2 * ring, 0.0f);
    }

    /** The ring only: its second copy repeats it. */
    void visitstate (statevisitor& visitor) const noexcept { visitor.visit (samples.get(), ring > 0 ? ring : 0, position); }

    /** Appends `count` (1 .. maxblock) frames of input; the line must be sized. */
    void write (const float* input, long count) noexcept
    {
        float* const s = samples.get();
        blockStart = position;

        for (long j = 0; j < count; ++j)
        {
            s[position] = input[j];
            s[position + ring] = input[j];

            if (++position >= ring)
                position = 0;
        }
    }

    /** For each frame of the block last written, oldest first, the input d (0 .. n - 1) samples
        before it. */
    const float* window (long d) const noexcept { return samples.get() + wrapindex (blockStart - d, ring); }

    /** The input of k (0 .. n - 1) samples ago, counted from the newest frame written. */
    float tap (long k) const noexcept { return length > 0 ? samples.get()[wrapindex (position - 1 - k, ring)] : 0.0f; }

private:
    samplestore samples;
    long length = 0;
    long ring = 0; // one copy: room for the longest tap and one block beside it
    long position = 0;
    long blockStart = 0;
};

} // namespace fv3
