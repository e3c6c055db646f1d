#pragma once

#include "buffer.hpp"

#include <memory>

namespace fv3
{

/** Tapped delay line whose position moves backwards: after a write, tap (k) holds the
    input of k samples ago (k = 0 is the newest). Carries a sample rate for p_ (ms). */
class delayline_f
{
public:
    delayline_f() = default;
    virtual ~delayline_f() = default;

    delayline_f (const delayline_f&) = delete;
    delayline_f& operator= (const delayline_f&) = delete;

    /** Stores the rate only; nothing is resized. */
    virtual void setSampleRate (float fs) { sampleRate = fs; }
    virtual float getSampleRate() { return sampleRate; }

    /** Zeroes the buffer; the position stays. */
    virtual void mute();

    virtual float process (float input)
    {
        if (--position < 0)
            position = length - 1;

        const float output = samples.get()[position];
        samples.get()[position] = input;
        return output;
    }

    virtual void setPrimeMode (bool on) { primeMode = on; }
    virtual bool getPrimeMode() { return primeMode; }

    /** Length in samples of a time in ms at this line's rate, raised to a prime in prime mode. */
    virtual long p_ (float ms);

    /** Resizes to n samples keeping the newest min (n, L) samples; growing puts n - L samples
        of silence after the newest. n <= 0 is ignored. On allocation failure prints
        "delayline::setsize(n) bad_alloc", rethrows and keeps the line as it was. */
    void setsize (long n);
    long getsize() const noexcept { return length; }
    long getposition() const noexcept { return position; }

    /** The input of k samples ago, read after a process call (k = 0 is the newest). */
    float tap (long k) const noexcept
    {
        return length > 0 ? samples.get()[wrapindex (position + k, length)] : 0.0f;
    }

private:
    samplestore samples;
    float sampleRate = 48000.0f;
    long length = 0;
    long position = 0;
    bool primeMode = true;
};

} // namespace fv3
