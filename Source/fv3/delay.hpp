#pragma once

#include "buffer.hpp"

#include <algorithm>
#include <memory>

namespace fv3
{

/** Plain circular delay: process returns the input of `length` samples ago.
    An empty line (length 0) must not be processed sample by sample; processblock leaves the
    signal as it is there, a delay of nothing. */
class delay_f
{
public:
    /** Resizes to n samples keeping the stored signal: growing puts n - L samples of silence
        in front of it, shrinking drops the oldest. n = 0 empties the line; n < 0 is ignored.
        On allocation failure prints "delay::setsize(n) bad_alloc", rethrows and keeps the line as it was. */
    void setsize (long n);
    long getsize() const noexcept { return length; }

    /** Allocates room for up to n samples, so that later resizes within it allocate nothing
        (a pre-delay can then follow its control on the audio thread). Content is kept. */
    void reserve (long n);
    long getcapacity() const noexcept { return capacity; }
    long getposition() const noexcept { return position; }

    /** Zeroes the buffer and rewinds the position. */
    void mute() noexcept;
    void visitstate (statevisitor& visitor) const noexcept { visitor.visit (samples.get(), length, position); }

    float process (float input) noexcept
    {
        const float output = samples.get()[position];
        samples.get()[position] = input;

        if (++position >= length)
            position = 0;

        return output;
    }

    /** The sample the next process call returns (lets an owner use it before it has the input). */
    float peek() const noexcept { return samples.get()[position]; }

    /** The samples the next `count` (at most the length) process calls return. */
    void peekblock (float* values, long count) const noexcept
    {
        const float* const s = samples.get();
        ringruns (position, length, count, [s, values] (long at, long frame, long n) { std::copy (s + at, s + at + n, values + frame); });
    }

    /** `count` samples of `signal` in place, as as many process calls; an empty line leaves
        them as they are. */
    void processblock (float* signal, long count) noexcept
    {
        if (length == 0)
            return;

        float* const s = samples.get();

        position = ringruns (position, length, count, [s, signal] (long at, long frame, long n)
        {
            float* const ring = s + at;
            float* const x = signal + frame;

            for (long j = 0; j < n; ++j)
            {
                const float output = ring[j];
                ring[j] = x[j];
                x[j] = output;
            }
        });
    }

    /** processblock on a copy, `signal` left as it is: the samples are `signal` itself where
        the line is empty (nothing is copied), else `copy` (count samples), filled and delayed. */
    const float* processcopy (const float* signal, float* copy, long count) noexcept
    {
        if (length == 0)
            return signal;

        std::copy (signal, signal + count, copy);
        processblock (copy, count);
        return copy;
    }

    /** Where tap (k) reads, for a block's taps. */
    ringtap tapat (long k) const noexcept { return {samples.get(), length, wrapindex (position - k, length), position}; }

    /** The input of k samples ago, read after a process call (k = 1 is the newest). */
    float tap (long k) const noexcept
    {
        return length > 0 ? samples.get()[wrapindex (position - k, length)] : 0.0f;
    }

private:

    std::unique_ptr<float[]> samples;
    std::unique_ptr<float[]> scratch; // holds the survivors while a reserved line resizes in place
    long capacity = 0;                // reserved samples; 0 when the line is sized exactly
    long length = 0;
    long position = 0;
};

} // namespace fv3
