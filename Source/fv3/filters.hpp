#pragma once

#include "slot.hpp"

#include <cmath>

namespace fv3
{

/** Zero and normal numbers pass; subnormals, infinities and NaN become 0, so they never
    circulate in a feedback path (subnormals are slow, the others poison the state). */
inline float flush (float value) noexcept
{
    const int kind = std::fpclassify (value);
    return (kind == FP_NORMAL || kind == FP_ZERO) ? value : 0.0f;
}

constexpr double pi = 3.14159265358979323846;
constexpr float pi_f = static_cast<float> (pi);

//==============================================================================
/** DC blocker: y = (x - x1) + R y1, with R from the cutoff (computed in double). */
struct dcblock_f
{
    float R = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    void setcutoff (float freq, float fs) noexcept
    {
        const double w = 2.0 * freq / fs * pi;
        R = static_cast<float> ((std::sqrt (3.0) - 2.0 * std::sin (w)) / (std::sqrt (3.0) * std::cos (w) + std::sin (w)));
    }

    float process (float input) noexcept
    {
        const float output = (input - x1) + R * y1;
        x1 = input;
        y1 = output; // kept unflushed, only the returned value is flushed
        return flush (output);
    }

    void mute() noexcept { x1 = y1 = 0.0f; }
};

//==============================================================================
/** One-pole low-pass or high-pass (bilinear, t = tan (pi f / fs)), transposed form. */
struct onepole_f
{
    float a = 0.0f;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float s = 0.0f;

    void setlowpass (float freq, float fs) noexcept
    {
        const float t = std::tan (pi_f * freq / fs);
        a = (1.0f - t) / (1.0f + t);
        b0 = b1 = t / (1.0f + t);
    }

    void sethighpass (float freq, float fs) noexcept
    {
        const float t = std::tan (pi_f * freq / fs);
        a = (1.0f - t) / (1.0f + t);
        b0 = 1.0f / (1.0f + t);
        b1 = -1.0f / (1.0f + t);
    }

    float process (float input) noexcept
    {
        const float output = flush (b0 * input + s);
        s = flush (a * output + b1 * input);
        return output;
    }

    void mute() noexcept { s = 0.0f; }
};

//==============================================================================
/** Biquad in bandwidth form (B in octaves), direct form I.
    alpha = sin w * sinh (ln 2 / 2 * B * w / sin w), w = 2 pi f / fs. */
struct biquad_f
{
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;

    void setlowpass (float freq, float bandwidth, float fs) noexcept
    {
        float cosw = 0.0f, alpha = 0.0f;
        design (freq, bandwidth, fs, cosw, alpha);
        const float g = 1.0f / (1.0f + alpha);
        a1 = -2.0f * cosw * g;
        a2 = (1.0f - alpha) * g;
        b0 = b2 = (1.0f - cosw) / 2.0f * g;
        b1 = (1.0f - cosw) * g;
    }

    void setallpass (float freq, float bandwidth, float fs) noexcept
    {
        float cosw = 0.0f, alpha = 0.0f;
        design (freq, bandwidth, fs, cosw, alpha);
        const float g = 1.0f / (1.0f + alpha);
        a1 = -2.0f * cosw * g;
        a2 = (1.0f - alpha) * g;
        b0 = a2;
        b1 = a1;
        b2 = (1.0f + alpha) * g;
    }

    float process (float input) noexcept
    {
        const float output = flush (b0 * input + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = input;
        y2 = y1;
        y1 = output;
        return output;
    }

    void mute() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

private:
    static void design (float freq, float bandwidth, float fs, float& cosw, float& alpha) noexcept
    {
        const float w = 2.0f * pi_f * freq / fs;
        const float sinw = std::sin (w);
        cosw = std::cos (w);

        // at w = 0 the bandwidth term tends to sinh (ln 2 / 2 * B) and alpha to 0
        if (sinw == 0.0f)
        {
            alpha = 0.0f;
            return;
        }

        const float ln2half = static_cast<float> (std::log (2.0) / 2.0);
        alpha = static_cast<float> (sinw * std::sinh (static_cast<double> (ln2half * bandwidth * w / sinw)));
    }
};

//==============================================================================
/** Sine/cosine oscillator by rotation of (x, y); renormalised every `period` steps
    so rounding cannot make the amplitude drift. The output is y. */
struct quadosc_f
{
    float step = 0.0f; // rate / fs
    float stepCos = 1.0f;
    float stepSin = 0.0f;
    float x = 1.0f;
    float y = 0.0f;
    long counter = 0;
    long period = 10000;

    void setrate (float rate, float fs) noexcept
    {
        step = rate / fs;
        const float w = 2.0f * pi_f * step;
        stepCos = std::cos (w);
        stepSin = std::sin (w);
    }

    float process() noexcept
    {
        const float output = y;
        const float nx = flush (x * stepCos - y * stepSin);
        const float ny = flush (x * stepSin + y * stepCos);
        x = nx;
        y = ny;

        if (counter++ > period)
        {
            counter = 0;
            const float length = std::sqrt (x * x + y * y);

            if (length > 0.0f)
            {
                x /= length;
                y /= length;
            }
        }

        return output;
    }

    void mute() noexcept
    {
        x = 1.0f;
        y = 0.0f;
        counter = 0;
    }
};

//==============================================================================
/** Table of fractal (midpoint-displacement) noise in -1 .. 1, read in index order and
    rebuilt in place every `getsize()` requests. Uses the process-wide rand(), which the
    engine never seeds. */
class fractalnoise_f
{
public:
    /** Allocates a zero table of n samples (prints "slot::alloc(...)" and throws on failure). */
    void setsize (long n)
    {
        table.alloc (n, 1);
        countdown = 0;
    }

    long getsize() const noexcept { return table.getsize(); }
    void setroughness (float e) noexcept { roughness = e; }
    float getroughness() const noexcept { return roughness; }
    long getcountdown() const noexcept { return countdown; }
    const float* gettable() const noexcept { return table.L; }

    /** Next value (table sized). Rebuilds the table when the countdown has run out. */
    float process() noexcept
    {
        if (countdown == 0)
        {
            rebuild();
            countdown = table.getsize();
        }

        return table.L[table.getsize() - countdown--];
    }

    /** Zeroes the table; the next request rebuilds it. */
    void mute() noexcept
    {
        table.mute();
        countdown = 0;
    }

    void rebuild() noexcept;

private:
    slot_f table;
    float roughness = 0.5f;
    long countdown = 0;
};

} // namespace fv3
