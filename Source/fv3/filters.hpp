#pragma once

#include "portablemath.hpp"
#include "randomsequence.hpp"
#include "slot.hpp"
#include "statevisitor.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace fv3
{

/** Zero and normal numbers pass; subnormals, infinities and NaN become 0, so they never
    circulate in a feedback path (subnormals are slow, the others poison the state). */
inline float flush (float value) noexcept
{
    // The tests std::fpclassify makes, with the usual case (a normal number) settled by the first
    // two: this runs some seventy times a frame. Where the FPU reads subnormal inputs as zero, a
    // subnormal compares equal to 0 and passes unchanged, as it does through std::fpclassify.
    const float magnitude = std::fabs (value);

    if (magnitude >= std::numeric_limits<float>::min() && magnitude <= std::numeric_limits<float>::max())
        return value;

    return value == 0.0f ? value : 0.0f;
}

/** flush in a form that vectorises inside a loop: the same compares as masks, so the same
    result in either FPU mode. */
inline float flushselect (float value) noexcept
{
    const float magnitude = std::fabs (value);
    const bool keep = (magnitude >= std::numeric_limits<float>::min() && magnitude <= std::numeric_limits<float>::max())
                      || value == 0.0f;
    return keep ? value : 0.0f;
}

/** flushselect on each of `count` samples in place. */
inline void flushblock (float* samples, long count) noexcept
{
    for (long j = 0; j < count; ++j)
        samples[j] = flushselect (samples[j]);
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
    void visitstate (statevisitor& visitor) const noexcept
    {
        visitor.visit (x1);
        visitor.visit (y1);
    }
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
        const float t = portabletan (pi_f * freq / fs);
        a = (1.0f - t) / (1.0f + t);
        b0 = b1 = t / (1.0f + t);
    }

    void sethighpass (float freq, float fs) noexcept
    {
        const float t = portabletan (pi_f * freq / fs);
        a = (1.0f - t) / (1.0f + t);
        b0 = 1.0f / (1.0f + t);
        b1 = -1.0f / (1.0f + t);
    }

    float process (float input) noexcept
    {
        const float output = flush (rawoutput (*this, input));
        s = flush (rawstate (*this, output, input));
        return output;
    }

    void mute() noexcept { s = 0.0f; }
    void visitstate (statevisitor& visitor) const noexcept { visitor.visit (s); }

    /** process's output and next state before flush, for this filter or one with the same
        members in vector lanes: one expression, so both give the same bits. */
    template <typename Filter, typename Value>
    static Value rawoutput (const Filter& f, Value input) noexcept { return f.b0 * input + f.s; }

    template <typename Filter, typename Value>
    static Value rawstate (const Filter& f, Value output, Value input) noexcept { return f.a * output + f.b1 * input; }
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

    /** At or above Nyquist the low-pass passes everything; at 0 Hz or below it passes nothing;
        just above 0 Hz it is designed at the lowest frequency that stays stable. */
    void setlowpass (float freq, float bandwidth, float fs) noexcept
    {
        if (! (freq > 0.0f))
            return setcoefficients (0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        if (freq >= fs / 2.0f)
            return setcoefficients (1.0f, 0.0f, 0.0f, 0.0f, 0.0f);

        float cosw = 0.0f, alpha = 0.0f;
        design (std::max (freq, lowestdesign * fs), bandwidth, fs, cosw, alpha);
        const float g = 1.0f / (1.0f + alpha);
        a1 = -2.0f * cosw * g;
        a2 = (1.0f - alpha) * g;
        b0 = b2 = (1.0f - cosw) / 2.0f * g;
        b1 = (1.0f - cosw) * g;
    }

    /** At 0 Hz or below, and at or above Nyquist, where its poles would sit on the unit circle,
        the all-pass passes the signal unchanged; just above 0 Hz it is designed at the lowest
        frequency that stays stable. */
    void setallpass (float freq, float bandwidth, float fs) noexcept
    {
        if (! (freq > 0.0f && freq < fs / 2.0f))
            return setcoefficients (1.0f, 0.0f, 0.0f, 0.0f, 0.0f);

        float cosw = 0.0f, alpha = 0.0f;
        design (std::max (freq, lowestdesign * fs), bandwidth, fs, cosw, alpha);
        const float g = 1.0f / (1.0f + alpha);
        a1 = -2.0f * cosw * g;
        a2 = (1.0f - alpha) * g;
        b0 = a2;
        b1 = a1;
        b2 = (1.0f + alpha) * g;
    }

    float process (float input) noexcept
    {
        const float output = flush (rawoutput (*this, input));
        x2 = x1;
        x1 = input;
        y2 = y1;
        y1 = output;
        return output;
    }

    void mute() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
    void visitstate (statevisitor& visitor) const noexcept
    {
        for (const float state : {x1, x2, y1, y2})
            visitor.visit (state);
    }

    /** process's output before flush, for this filter or one with the same members in vector
        lanes: one expression, so both give the same bits. */
    template <typename Filter, typename Value>
    static Value rawoutput (const Filter& f, Value input) noexcept
    {
        return f.b0 * input + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
    }

private:
    // Below about fs / 10^4, cos w rounds to 1 in single precision and the poles reach z = 1.
    static constexpr float lowestdesign = 1e-4f;

    void setcoefficients (float nb0, float nb1, float nb2, float na1, float na2) noexcept
    {
        b0 = nb0;
        b1 = nb1;
        b2 = nb2;
        a1 = na1;
        a2 = na2;
    }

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
/** Table of fractal (midpoint-displacement) noise in -1 .. 1, read in index order; a new table
    follows every `getsize()` requests. The random values come from the object's own sequence
    (that of the C library's generator after srand (seed)), so every instance sounds the same
    whatever else runs in the process. The next table is built a step per request while the
    current one is read, so no single request pays for a whole table. */
class fractalnoise_f
{
public:
    /** Allocates the tables for n samples (prints "slot::alloc(...)" and throws on failure)
        and starts the sequence from its beginning. */
    void setsize (long n)
    {
        tables.alloc (n, 3);
        makefirsttable();
    }

    long getsize() const noexcept { return tables.getsize(); }
    void setroughness (float e) noexcept
    {
        roughness = e;
        makefirsttable();
    }
    float getroughness() const noexcept { return roughness; }
    /** Seeds the sequence (1 by default, where the C library's generator starts); restarts it. */
    void setseed (unsigned int seed) noexcept
    {
        firstSeed = seed;
        makefirsttable();
    }
    long getcountdown() const noexcept { return countdown; }
    const float* gettable() const noexcept { return current; }

    /** Next value (table sized). */
    float process() noexcept
    {
        const float value = current[tables.getsize() - countdown];
        builder.run (1);

        if (--countdown == 0)
            startnexttable();

        return value;
    }

    /** The next `count` values, as `count` calls of process() would give them, in one pass. */
    void process (float* values, long count) noexcept;

    /** Back to the beginning of the sequence: the first table, as after setsize. */
    void mute() noexcept;

private:
    /** Midpoint displacement over a table, one displaced point per step, in the order a single
        pass would take them. */
    struct tablebuilder
    {
        void start (float* table, long size, float roughness, randomsequence_f& source) noexcept;
        /** The next `count` points, in the order a single pass would take them; fewer once the
            table is complete. */
        void run (long count) noexcept;

        float* data = nullptr;
        randomsequence_f* random = nullptr;
        long n = 0, level = 0, index = 0, pointsAtLevel = 0;
        float h = 1.0f, m = 0.0f;
        bool done = true;
    };

    void makefirsttable() noexcept;
    void startnexttable() noexcept;

    slot_f tables; // channels: the first table of the sequence, the current one, the next one
    float* current = nullptr;
    float* next = nullptr;
    tablebuilder builder;
    randomsequence_f random;
    randomsequence_f afterFirst; // the sequence once the first table is drawn
    unsigned int firstSeed = 1;
    float roughness = 0.5f;
    long countdown = 0;
};

} // namespace fv3
