/*
 * Tests the small parts the reverb is built from: the flushing of unusable values, one-pole,
 * DC-blocking and second-order filters, a sine oscillator, random and fractal noise, and aligned
 * channel storage. Filter gains are judged by the level of a sine run through them, the random
 * sources by exact equality with sequences made from the C library's rand(). Filters keep their
 * state between measurements, so a test that measures one twice calls mute() in between.
 */
#include "engine_test_support.hpp"

#include <fv3/filters.hpp>
#include <fv3/slot.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

TEST (Flush, KeepsZeroAndNormalsAndZeroesTheRest)
{
    using limits = std::numeric_limits<float>;

    struct Case
    {
        const char* name;
        float in;
        float out;
    };

    // The smallest normal and the subnormals stand on the two sides of the limit: limits::min()
    // must pass unchanged, while half of it, already subnormal, becomes 0.
    const Case cases[] {
        {"zero", 0.0f, 0.0f},
        {"one", 1.0f, 1.0f},
        {"negative normal", -3.5e-20f, -3.5e-20f},
        {"smallest normal", limits::min(), limits::min()},
        {"largest", limits::max(), limits::max()},
        {"subnormal", limits::denorm_min(), 0.0f},
        {"negative subnormal", -limits::min() / 2.0f, 0.0f},
        {"+inf", limits::infinity(), 0.0f},
        {"-inf", -limits::infinity(), 0.0f},
        {"NaN", limits::quiet_NaN(), 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (fv3::flush (c.in), c.out);
    }

    // Needs the sign bit, since -0.0f == 0.0f would hold even if the sign were lost.
    EXPECT_TRUE (std::signbit (fv3::flush (-0.0f))) << "a zero stays as it is";
}

//==============================================================================
namespace
{
// Steady-state gain of a filter at a frequency, measured by running a sine through it.
template <typename Filter>
float measuredgain (Filter& filter, float freq, float fs)
{
    const int settle = 4800, measure = static_cast<int> (fs); // whole periods of the test tones
    double in = 0.0, out = 0.0;

    for (int t = 0; t < settle + measure; ++t)
    {
        // The phase is computed from t in double precision rather than summed up, so no error
        // builds up over the run.
        const auto x = static_cast<float> (std::sin (2.0 * fv3::pi * freq * t / fs));
        const float y = filter.process (x);

        if (t >= settle)
        {
            in += static_cast<double> (x) * x;
            out += static_cast<double> (y) * y;
        }
    }

    return static_cast<float> (std::sqrt (out / in));
}
} // namespace

TEST (OnePole, LowpassAndHighpassAreHalfPowerAtTheCorner)
{
    const float fs = 48000.0f, corner = 1000.0f;

    fv3::onepole_f lp;
    lp.setlowpass (corner, fs);
    // Half power is an amplitude of sqrt (0.5), about 0.707. The second measurement of each filter
    // lies far inside its pass band, where the gain must be close to 1.
    EXPECT_NEAR (measuredgain (lp, corner, fs), std::sqrt (0.5f), 0.01f);
    lp.mute();
    EXPECT_NEAR (measuredgain (lp, 50.0f, fs), 1.0f, 0.01f);

    fv3::onepole_f hp;
    hp.sethighpass (corner, fs);
    EXPECT_NEAR (measuredgain (hp, corner, fs), std::sqrt (0.5f), 0.01f);
    hp.mute();
    EXPECT_NEAR (measuredgain (hp, 15000.0f, fs), 1.0f, 0.02f);
}

TEST (DcBlock, RemovesAConstantAndPassesAudio)
{
    fv3::dcblock_f dc;
    dc.setcutoff (5.0f, 48000.0f);
    // Starts at 1 so that the final check cannot pass on the initial value. One second is about 31
    // time constants of a 5 Hz corner (1 / (2 pi x 5) = 32 ms), enough for the constant to vanish.
    float y = 1.0f;

    for (int t = 0; t < 48000; ++t)
        y = dc.process (1.0f);

    EXPECT_NEAR (y, 0.0f, 1e-3f);
    dc.mute();
    EXPECT_NEAR (measuredgain (dc, 1000.0f, 48000.0f), 1.0f, 0.01f);
}

TEST (Biquad, AllpassHasUnitGainAndLowpassCuts)
{
    const float fs = 48000.0f;

    // Tones below, near and above the 750 Hz the all-pass is set to; only its phase may change
    // there, not its level.
    for (const float freq : {100.0f, 1000.0f, 10000.0f})
    {
        SCOPED_TRACE (freq);
        fv3::biquad_f ap;
        ap.setallpass (750.0f, 4.0f, fs);
        EXPECT_NEAR (measuredgain (ap, freq, fs), 1.0f, 0.01f);
    }

    fv3::biquad_f lp;
    lp.setlowpass (1000.0f, 2.0f, fs);
    EXPECT_NEAR (measuredgain (lp, 50.0f, fs), 1.0f, 0.02f);
    lp.mute();
    // Ten times the corner frequency: a second-order low-pass falls by 40 dB per decade, to about
    // 0.01, which leaves a margin below 0.02.
    EXPECT_LT (measuredgain (lp, 10000.0f, fs), 0.02f);
}

TEST (Biquad, CoefficientsAndStatesInOrder)
{
    fv3::biquad_f f;
    f.setallpass (1000.0f, 1.0f, 48000.0f);
    // all-pass: b0 = a2, b1 = a1, b2 = 1 / g - a2 ... so b0 b2 = a2 (1 + alpha) g = a2 * b2
    EXPECT_EQ (f.b0, f.a2);
    EXPECT_EQ (f.b1, f.a1);

    // Two different inputs show the order of the history: x1 holds the latest, x2 the one before.
    f.process (1.0f);
    f.process (0.5f);
    EXPECT_EQ (f.x1, 0.5f);
    EXPECT_EQ (f.x2, 1.0f);
    f.mute();
    EXPECT_EQ (f.x1 + f.x2 + f.y1 + f.y2, 0.0f);
}

//==============================================================================
TEST (QuadOsc, StaysOnTheUnitCircleAndIsASineOfTheRate)
{
    const float fs = 48000.0f, rate = 2.4f;
    fv3::quadosc_f osc;
    osc.setrate (rate, fs);
    EXPECT_FLOAT_EQ (osc.step, rate / fs);

    // The rotation drifts off the circle by ~1e-8 per step in single precision; the
    // renormalisation after every 10002nd step pulls it back, so the drift never accumulates.
    const long steps = 200000;
    const long renormalisedEvery = 10002;
    float maxError = 0.0f;

    // process() returns y from before its rotation, so call t gives the sine at t - 1 and the
    // first value is 0. The 200000 steps cover ten periods of 2.4 Hz and 19 renormalisations.
    // Between two of them the drift reaches about 10002 x 1e-8 = 1e-4, inside the wider limit;
    // right after one, the tighter limit applies.
    for (long t = 1; t <= steps; ++t)
    {
        const float y = osc.process();
        const auto expected = static_cast<float> (std::sin (2.0 * fv3::pi * rate * static_cast<double> (t - 1) / fs));
        maxError = std::max (maxError, std::fabs (y - expected));
        const float radius = std::hypot (osc.x, osc.y);
        ASSERT_NEAR (radius, 1.0f, 5e-4f) << "t = " << t;

        if (t % renormalisedEvery == 0)
        {
            ASSERT_NEAR (radius, 1.0f, 1e-5f) << "t = " << t;
        }
    }

    EXPECT_LT (maxError, 1e-3f) << "a sine of the set rate";

    osc.mute();
    EXPECT_EQ (osc.x, 1.0f);
    EXPECT_EQ (osc.y, 0.0f);
    EXPECT_EQ (osc.process(), 0.0f);
}

//==============================================================================
namespace
{
/** The noise as a single table rebuilt in place from the C library's rand() after srand (seed),
    every n requests: what fractalnoise_f must reproduce, value for value. */
std::vector<float> referencenoise (long n, float roughness, unsigned seed, long count)
{
    std::srand (seed);
    std::vector<float> table (static_cast<std::size_t> (n), 0.0f), out;
    const auto at = [&] (long i) -> float& { return table[static_cast<std::size_t> (i)]; };

    for (long produced = 0; produced < count; ++produced)
    {
        // Only index 0 is reset. Points the passes do not reach keep their value from the table
        // before: with n = 3 just index 1 is written, and index 2 stays 0.
        if (produced % n == 0)
        {
            at (0) = 0.0f;
            const auto h = static_cast<float> (std::pow (2.0, static_cast<double> (roughness)));
            // The offset range m starts at 0.8 for roughness 0.5 and is divided by h = 1.414 after
            // each pass, so finer detail is weaker.
            auto m = static_cast<float> (2.0 * roughness * roughness + 0.3);
            for (long l = n; n >= 2; l /= 2)
            {
                for (long i = 0; i < n / l; ++i)
                {
                    const long r = std::rand();
                    // The modulo wraps the end of the last segment to index 0, so the table joins
                    // up with itself.
                    const float mean = 0.5f * (at (i * l) + at ((i * l + l) % n));
                    // Subtracting 2^30 and scaling by 2^-31 maps a 31-bit r to -0.5 .. 0.5, which
                    // 2 m widens to -m .. m before the clamp.
                    at (i * l + l / 2) = std::clamp (mean + 2.0f * m * static_cast<float> (r - (1L << 30)) * (1.0f / 2147483648.0f), -1.0f, 1.0f);
                }
                m /= h;
                // This ends the loop once l is 2 or 3; the loop's own condition tests n, which
                // does not change.
                if (l < 4)
                    break;
            }
        }
        out.push_back (at (produced % n));
    }
    return out;
}
} // namespace

TEST (RandomSequence, GivesWhatTheCLibraryGivesAfterSrand)
{
    // The two are drawn in turn, so the sequence must keep its own state: if it took values from
    // rand(), both would skip.
    for (unsigned seed : { 1u, 0u, 2u, 4242u })
    {
        std::srand (seed);
        fv3::randomsequence_f sequence (seed);
        for (int i = 0; i < 100000; ++i)
            ASSERT_EQ (sequence.next(), static_cast<long> (std::rand())) << "seed " << seed << ", value " << i;
    }
}

TEST (FractalNoise, ReproducesTheTableRebuiltInPlaceAcrossTablesAndRestarts)
{
    struct Case
    {
        long n;
        float roughness;
        unsigned seed;
    };
    // The reverb's own size, a size that is not a power of two (old points survive a rebuild),
    // and a tiny one.
    for (const auto& c : { Case { 32768, 0.5f, 1 }, Case { 1000, 0.7f, 9 }, Case { 3, 0.5f, 1 } })
    {
        SCOPED_TRACE (c.n);
        // Reaches past the third table's end, so several rebuilds are compared and the last table
        // is left part-read.
        const long count = 3 * c.n + 17;
        const auto expected = referencenoise (c.n, c.roughness, c.seed, count);

        fv3::fractalnoise_f noise;
        // Roughness and seed are set before the size, since the first table can already be read
        // once setsize() returns.
        noise.setroughness (c.roughness);
        noise.setseed (c.seed);
        noise.setsize (c.n);

        for (int pass = 0; pass < 2; ++pass) // after mute() the sequence starts again
        {
            for (long i = 0; i < count; ++i)
                ASSERT_EQ (noise.process(), expected[static_cast<std::size_t> (i)]) << "pass " << pass << ", value " << i;
            noise.mute();
        }

        // and asked for many values at once, across the tables' ends
        std::vector<float> values (static_cast<std::size_t> (count));
        for (long given = 0, k = 0; given < count; ++k)
        {
            // The block sizes are taken in turn, and the last is cut to what remains. 40000
            // exceeds even the largest table, so a single request has to run over a table's end.
            const long sizes[] {1, 7, 128, 1000, 40000};
            const long n = std::min (sizes[k % 5], count - given);
            noise.process (values.data() + given, n);
            given += n;
        }
        EXPECT_EQ (values, expected);
    }
}

TEST (FractalNoise, ReadsInOrderWithinOneToOneAndNoRequestBuildsAWholeTable)
{
    constexpr long n = 32768;
    fv3::fractalnoise_f noise;
    noise.setsize (n);
    EXPECT_EQ (noise.getcountdown(), n);
    // A copy, because the pointer from gettable() is no use for comparing once the next table has
    // taken over.
    const std::vector<float> first (noise.gettable(), noise.gettable() + n);
    EXPECT_EQ (first[0], 0.0f);
    EXPECT_TRUE (std::all_of (first.begin(), first.end(), [] (float x) { return x >= -1.0f && x <= 1.0f; }));
    EXPECT_TRUE (std::any_of (first.begin(), first.end(), [] (float x) { return x < -0.05f; })) << "noise, not silence";

    for (long i = 0; i < n; ++i)
        ASSERT_EQ (noise.process(), first[static_cast<std::size_t> (i)]) << i;

    // The next table was built while this one was read; it is current now, and different.
    EXPECT_EQ (noise.getcountdown(), n);
    EXPECT_NE (std::vector<float> (noise.gettable(), noise.gettable() + n), first);
}

//==============================================================================
TEST (SlotF, ChannelsAreZeroedAlignedAndReleasedOnFailure)
{
    fv3::slot_f slot;
    slot.alloc (100, 2);
    ASSERT_EQ (slot.getsize(), 100);
    ASSERT_EQ (slot.getchannels(), 2);
    EXPECT_EQ (slot.L, slot.getarray()[0]);
    EXPECT_EQ (slot.R, slot.getarray()[1]);

    for (long c = 0; c < 2; ++c)
    {
        // Both channels start on a 32-byte boundary, although 100 floats take 400 bytes, which is
        // not a multiple of 32.
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (slot.getarray()[c]) % 32, 0u);

        for (long i = 0; i < 100; ++i)
            EXPECT_EQ (slot.getarray()[c][i], 0.0f);
    }

    slot.L[99] = 1.0f;
    slot.mute();
    EXPECT_EQ (slot.L[99], 0.0f);

    fv3::slot_f mono;
    mono.alloc (10, 1);
    // With one channel both names point to the same samples, so code written for two can still use
    // R.
    EXPECT_EQ (mono.L, mono.R);

    constexpr long huge = std::numeric_limits<long>::max();
    testing::internal::CaptureStderr();
    EXPECT_THROW (slot.alloc (huge, 1), std::bad_alloc);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "slot::alloc(" + std::to_string (huge) + ", 1) bad_alloc\n");
    EXPECT_EQ (slot.getsize(), 100) << "the old channels are kept";
    // Writing shows that L still points to usable memory after the failed call.
    slot.L[0] = 2.0f;
}

// An all-pass keeps the energy but can line up phases into peaks above those of its input, so the
// limit is 4 for noise within -1 .. 1. A growing filter would pass it in the time given.
TEST (BiquadF, DegenerateFrequenciesPassOrClampButNeverGrow)
{
    // Two minutes of noise at 48 kHz through each design at 0 Hz, below, just above, near and at
    // Nyquist and beyond: an all-pass keeps the level, a low-pass never exceeds it.
    constexpr float fs = 48000.0f;
    const float frequencies[] { 0.0f, -20.0f, 1e-3f, 1.0f, fs / 2.0f - 1e-3f, fs / 2.0f, fs, 1e9f,
                                std::numeric_limits<float>::quiet_NaN() };
    const auto input = fv3test::noise (48000, 11);

    for (const float hz : frequencies)
    {
        for (const bool allpass : { true, false })
        {
            SCOPED_TRACE ((allpass ? "all-pass at " : "low-pass at ") + std::to_string (hz));
            // A new filter for each case, so that no state carries over from another design;
            // within a case the state runs on across the 120 repeats of the same second of noise.
            fv3::biquad_f filter;
            if (allpass)
                filter.setallpass (hz, 4.0f, fs);
            else
                filter.setlowpass (hz, 2.0f, fs);

            float peak = 0.0f;
            for (int second = 0; second < 120; ++second)
                for (float x : input)
                    peak = std::max (peak, std::abs (filter.process (x)));
            EXPECT_TRUE (std::isfinite (peak));
            EXPECT_LT (peak, 4.0f);
        }
    }
}
