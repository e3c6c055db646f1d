#pragma once

#include "buffer.hpp"
#include "filters.hpp"

#include <memory>

namespace fv3
{

/** Comb filter with two forms: feedback with a damping low-pass in the loop (process) and
    feed-forward (process_ff: y = x + feedback * x delayed by length). */
class comb_f
{
public:
    /** Resizes to n samples keeping the stored signal, passed once more through the feedback
        form on the way; n < 1 is ignored. On allocation failure prints
        "comb::setsize(n) bad_alloc", rethrows and keeps the comb as it was. */
    void setsize (long n);
    long getsize() const noexcept { return length; }

    /** Zeroes the buffer and the damping state and rewinds the position. */
    void mute() noexcept;
    void visitstate (statevisitor& visitor) const noexcept
    {
        visitor.visit (samples.get(), length, position);
        visitor.visit (lowpassState);
    }

    void setfeedback (float value) noexcept { feedback = value; }
    float getfeedback() const noexcept { return feedback; }

    /** Damping low-pass of the feedback form: state = y * gain + state * pole. */
    void setdamp (float pole) noexcept
    {
        dampingPole = pole;
        dampingGain = 1.0f - pole;
    }
    float getdamp() const noexcept { return dampingPole; }

    float process (float input) noexcept
    {
        const float output = flush (samples.get()[position]);
        lowpassState = output * dampingGain + lowpassState * dampingPole;
        samples.get()[position] = input + lowpassState * feedback;

        if (++position >= length)
            position = 0;

        return output;
    }

    /** process_ff for `count` frames from `input` into `output`, frame j with the feedback
        feedbacks[j] times `sign`; the feedback stays at the last. */
    void processblock_ff (const float* input, const float* feedbacks, float sign, float* output, long count) noexcept
    {
        float* const s = samples.get();
        position = ringruns (position, length, count, [=] (long at, long frame, long n)
        {
            float* const ring = s + at;
            const float* const x = input + frame;
            const float* const f = feedbacks + frame;
            float* const y = output + frame;
            for (long j = 0; j < n; ++j)
            {
                const float delayed = ring[j];
                ring[j] = x[j];
                y[j] = x[j] + (sign * f[j]) * delayed;
            }
        });
        if (count > 0)
            feedback = sign * feedbacks[count - 1];
    }

    float process_ff (float input) noexcept
    {
        const float delayed = samples.get()[position];
        samples.get()[position] = input;

        if (++position >= length)
            position = 0;

        return input + feedback * delayed;
    }

    /** The input (feed-forward form) of k samples ago, read after a process call (k = 1 is the newest). */
    float tap (long k) const noexcept
    {
        return length > 0 ? samples.get()[wrapindex (position - k, length)] : 0.0f;
    }

private:
    samplestore samples;
    float feedback = 0.0f;
    float lowpassState = 0.0f;
    float dampingPole = 0.0f;
    float dampingGain = 1.0f;
    long length = 0;
    long position = 0;
};

} // namespace fv3
