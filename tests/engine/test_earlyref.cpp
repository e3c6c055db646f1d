/*
 * Checks the early-reflection engine from outside, by running impulses and noise through it, and
 * from inside, through a subclass that opens its protected state. The impulse tests share one
 * path: set the rate, then a size factor, pre-delay or tap table where needed, process an impulse,
 * and compare the index of the first non-zero output sample with a delay worked out by hand.
 * Delays are fractions of a sample, and the sound is expected at the truncated index. The preset
 * tables are also checked on their own, without an engine.
 */
#include "engine_test_support.hpp"

#include <fv3/earlyref.hpp>
#include <fv3/earlyref_presets.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Reads the protected state the tests check.
class probe : public fv3::earlyref_f
{
public:
    long lineL() const { return tapLineL.getsize(); }
    long lineR() const { return tapLineR.getsize(); }
    long tapsL() const { return tapCountL; }
    long tapsR() const { return tapCountR; }
    float delayL (long k) const { return tapDelayL.get()[k]; }
    float delayR (long k) const { return tapDelayR.get()[k]; }
    long crossSamples() const { return crossDelaySamples; }
    long crossLength() const { return crossDelayLR.getsize(); }

    // True when both tap lines and both cross delays hold exact zeros. Of the filters it looks at
    // one state in each of two all-passes, so it says nothing about the output one-poles. The
    // length of the left-to-right cross delay bounds the loop over both directions.
    bool silent() const
    {
        for (long k = 0; k < tapLineL.getsize(); ++k)
            if (tapLineL.tap (k) != 0.0f)
                return false;

        for (long k = 0; k < tapLineR.getsize(); ++k)
            if (tapLineR.tap (k) != 0.0f)
                return false;

        for (long k = 1; k <= crossDelayLR.getsize(); ++k)
            if (crossDelayLR.tap (k) != 0.0f || crossDelayRL.tap (k) != 0.0f)
                return false;

        return crossAllpassL.y1 == 0.0f && outputAllpassR.x1 == 0.0f;
    }
};

struct stereo
{
    std::vector<float> left, right;
};

// Takes its inputs by value because the engine gets writable pointers to them. The right input
// must be at least as long as the left, whose length sets the loop. State is not cleared first, so
// a second call carries on from the tail of the one before.
stereo process (fv3::earlyref_f& er, std::vector<float> inL, std::vector<float> inR)
{
    stereo out {std::vector<float> (inL.size()), std::vector<float> (inR.size())};

    for (std::size_t start = 0; start < inL.size(); start += 1024)
    {
        // The last block takes what is left: 64 samples run as one block of 64, 4096 as four of
        // 1024.
        const auto n = static_cast<long> (std::min<std::size_t> (1024, inL.size() - start));
        er.processreplace (inL.data() + start, inR.data() + start, out.left.data() + start, out.right.data() + start, n);
    }

    return out;
}

// `at` must be below `n`, as the write is not range-checked.
std::vector<float> impulseat (std::size_t n, std::size_t at = 0)
{
    std::vector<float> v (n, 0.0f);
    v[at] = 1.0f;
    return v;
}

// Starting at 1 skips the dry sample that an impulse at 0 puts out at once. With no non-zero
// sample the result is the length, which no expected delay here equals.
std::size_t firstnonzero (const std::vector<float>& v, std::size_t from = 0)
{
    for (std::size_t i = from; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return i;

    return v.size();
}
} // namespace

TEST (EarlyrefF, PresetZeroGeometryAt48k)
{
    probe er;
    er.setSampleRate (48000.0f);

    EXPECT_EQ (er.tapsL(), 18);
    EXPECT_EQ (er.tapsR(), 18);
    // 0.0043 s x 48000 Hz = 206.4 samples; the fraction is kept in the delay and dropped only for
    // the index.
    EXPECT_NEAR (er.delayL (0), 206.4f, 1e-3f);
    EXPECT_EQ (static_cast<long> (er.delayL (0)), 206);
    EXPECT_NEAR (er.delayR (17), 3921.6f, 1e-3f);
    EXPECT_EQ (static_cast<long> (er.delayR (17)), 3921);
    // Each line holds its longest tap, truncated, plus 10 samples: on the right 3921 + 10 = 3931.
    EXPECT_EQ (er.lineL(), 3835);
    EXPECT_EQ (er.lineR(), 3931);
}

TEST (EarlyrefF, ImpulseOnOneSide)
{
    // Left impulse: the dry 0.8 at once, then silence on the left until tap 0 (206.4 samples);
    // the right hears it only through the cross path, after the cross delay. The same mirrored.
    // (Fresh objects: mute leaves the output one-poles' states, so exact silence needs a new one.)
    const std::size_t n = 4096;
    probe er;
    er.setSampleRate (48000.0f);

    const auto fromLeft = process (er, impulseat (n), std::vector<float> (n, 0.0f));
    EXPECT_EQ (fromLeft.left[0], 0.8f);
    EXPECT_EQ (firstnonzero (fromLeft.left, 1), 206u);
    // 0.2 ms x 48000 Hz = 9.6, truncated to 9. This comes long before tap 0 at 206, so the cross
    // path does not wait for the reflections.
    EXPECT_EQ (firstnonzero (fromLeft.right), 9u);
    EXPECT_TRUE (fv3test::allfinite (fromLeft.left));

    probe other;
    other.setSampleRate (48000.0f);
    const auto fromRight = process (other, std::vector<float> (n, 0.0f), impulseat (n));
    EXPECT_EQ (fromRight.right[0], 0.8f);
    EXPECT_EQ (firstnonzero (fromRight.right, 1), 254u); // 0.0053 s
    EXPECT_EQ (firstnonzero (fromRight.left), 9u);
}

TEST (EarlyrefF, CrossDelayFollowsTheRateNotTheFactor)
{
    struct Case
    {
        float fs;
        float factor;
        long samples; // trunc (fs * 0.2 ms)
    };

    // At 44100 Hz the delay is 8.82 samples, truncated to 8. Were the factor 0.12 applied as well,
    // it would be 1.06 and give 1, so that row tells the two apart. The lowest rate gives 0.25 and
    // so a cross delay of length 0, where the right side must sound at sample 0.
    for (const auto& c : {Case {48000.0f, 1.0f, 9}, Case {44100.0f, 1.0f, 8}, Case {44100.0f, 0.12f, 8},
                          Case {96000.0f, 1.0f, 19}, Case {1234.5678f, 1.0f, 0}})
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, factor " << c.factor);
        probe er;
        er.setSampleRate (c.fs);
        er.setRSFactor (c.factor);
        EXPECT_EQ (er.crossSamples(), c.samples);
        EXPECT_EQ (er.crossLength(), c.samples);

        const auto out = process (er, impulseat (64), std::vector<float> (64, 0.0f));
        EXPECT_EQ (firstnonzero (out.right), static_cast<std::size_t> (c.samples));
    }
}

TEST (EarlyrefF, SizeFactorScalesTapsAndLinesAndClearsState)
{
    probe er;
    er.setSampleRate (48000.0f);
    const auto input = fv3test::noise (2048);
    // Fills the lines with noise, and the assertion after it proves they are filled; without that,
    // the silence expected after the factor change would show nothing.
    process (er, input, input);
    ASSERT_FALSE (er.silent());

    er.setRSFactor (0.12f);
    EXPECT_TRUE (er.silent());
    EXPECT_NEAR (er.delayL (0), 0.12f * 206.4f, 1e-3f);
    EXPECT_NEAR (er.delayR (17), 0.12f * 3921.6f, 1e-3f);
    EXPECT_EQ (er.lineL(), 469); // trunc (0.0797 s x 5760 Hz) + 10
    EXPECT_EQ (er.lineR(), 480);

    // A new object, because `er` has already played noise and the search for the first non-zero
    // sample needs exact silence before the tap.
    probe fresh;
    fresh.setSampleRate (48000.0f);
    fresh.setRSFactor (0.12f);
    const auto out = process (fresh, impulseat (256), std::vector<float> (256, 0.0f));
    EXPECT_EQ (firstnonzero (out.left, 1), 24u); // 0.12 x 206.4
}

TEST (EarlyrefF, PreDelayDelaysOnlyTheReflections)
{
    probe er;
    er.setSampleRate (48000.0f);
    er.setPreDelay (10.0f); // 480 samples

    const auto out = process (er, impulseat (2048), std::vector<float> (2048, 0.0f));
    EXPECT_EQ (out.left[0], 0.8f);
    // 480 samples of pre-delay + 206.4 of tap 0 = 686.4, heard at 686, while the dry sample stays
    // at 0.
    EXPECT_EQ (firstnonzero (out.left, 1), 686u);
}

TEST (EarlyrefF, UnknownPresetLoadsPresetZero)
{
    probe er;
    // Starts from a preset with other tap counts, so that falling back to preset 0 shows as a
    // change from 10 taps to 18 and not as a table that merely stayed.
    er.setPresetNumber (13);
    er.setSampleRate (48000.0f);
    EXPECT_EQ (er.tapsL(), 10);
    EXPECT_EQ (er.tapsR(), 12);

    er.setPresetNumber (5);
    er.setSampleRate (44100.0f);
    EXPECT_EQ (er.getPresetNumber(), 0);
    EXPECT_EQ (er.tapsL(), 18);
    EXPECT_NEAR (er.delayL (0), 0.0043f * 44100.0f, 1e-3f);
}

TEST (EarlyrefPresets, CountsFirstRowsAndRanges)
{
    // One row per preset: the tap counts of both sides, and the delay in seconds and gain of the
    // first left tap.
    struct Case
    {
        long number, countL, countR;
        float delay0, gain0;
    };

    const Case cases[] {{0, 18, 18, 0.0043f, 0.841f}, {1, 6, 6, 0.0199f, 1.02f}, {2, 4, 4, 0.009f, 1.35f}, {11, 11, 11, 0.003568f, 0.963333f}, {12, 12, 12, 0.006344f, 0.896667f}, {13, 10, 12, 0.003568f, 0.963333f}, {14, 11, 13, 0.002062f, 0.993333f}, {15, 11, 10, 0.009531f, -0.636667f}, {16, 12, 11, 0.003021f, 0.823333f}, {17, 11, 11, 0.002964f, 0.913333f}, {18, 11, 13, 0.004693f, 0.81f}, {19, 10, 11, 0.006031f, 0.933333f}, {20, 12, 11, 0.004292f, 0.95f}, {21, 11, 11, 0.004474f, 0.95f}, {22, 10, 10, 0.003276f, 0.963333f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.number);
        const auto* t = fv3::findreflection (c.number);
        ASSERT_NE (t, nullptr);
        EXPECT_EQ (t->countL, c.countL);
        EXPECT_EQ (t->countR, c.countR);
        EXPECT_EQ (t->delayL[0], c.delay0);
        EXPECT_EQ (t->gainL[0], c.gain0);

        // Walks both sides by their own counts, which differ in some presets (13 has 10 and 12). A
        // tap at 0 s would coincide with the dry sound, and 0.09 s bounds the line a preset can
        // ask for: 4320 samples at 48 kHz.
        for (const auto& side : {std::make_pair (t->delayL, t->countL), std::make_pair (t->delayR, t->countR)})
            for (long k = 0; k < side.second; ++k)
                EXPECT_TRUE (side.first[k] > 0.0f && side.first[k] < 0.09f) << "tap " << k;
    }

    // Numbers beyond both ends of the table and in the gap between 2 and 11.
    for (const long unknown : {-1L, 3L, 5L, 10L, 23L})
        EXPECT_EQ (fv3::findreflection (unknown), nullptr) << unknown;
}

TEST (EarlyrefF, LoadReflectionFailureKeepsTheOldTable)
{
    probe er;
    er.setSampleRate (48000.0f);
    const float one[] {0.001f};

    testing::internal::CaptureStderr();
    // The count is far beyond what can be allocated, while each array has a single element, so the
    // exception has to come before the arrays are read to that count.
    EXPECT_THROW (er.loadReflection (one, one, one, one, std::numeric_limits<long>::max(), 1), std::bad_alloc);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "earlyref::loadReflection() bad_alloc\n");
    EXPECT_EQ (er.tapsL(), 18);

    // The tap count alone could survive with damaged contents; an impulse shows that the old
    // delays still work.
    const auto out = process (er, impulseat (512), std::vector<float> (512, 0.0f));
    EXPECT_EQ (firstnonzero (out.left, 1), 206u);

    // a custom single tap of 1 ms reads the input of 48 samples ago
    probe custom1ms;
    custom1ms.setSampleRate (48000.0f);
    custom1ms.loadReflection (one, one, one, one, 1, 1);
    EXPECT_EQ (custom1ms.lineL(), 58);
    const auto custom = process (custom1ms, impulseat (512), std::vector<float> (512, 0.0f));
    EXPECT_EQ (firstnonzero (custom.left, 1), 48u);
}

TEST (EarlyrefF, ExtremeRatesAndFactorsStayFinite)
{
    const auto input = fv3test::noise (4096, 5);

    // At the lowest rate and factor the first tap of preset 0 lies only 0.0043 x 1234.5678 x 0.12
    // = 0.64 samples back, less than one whole sample.
    for (const float fs : fv3test::extremeRates)
    {
        for (const float factor : fv3test::extremeFactors)
        {
            SCOPED_TRACE (testing::Message() << "fs " << fs << " factor " << factor);
            fv3::earlyref_f er;
            er.setSampleRate (fs);
            er.setRSFactor (factor);
            er.setPreDelay (250.0f);
            er.mute();

            const auto out = process (er, input, input);
            EXPECT_TRUE (fv3test::allfinite (out.left));
            EXPECT_TRUE (fv3test::allfinite (out.right));
        }
    }
}

// Runs two engines side by side, one with room reserved for factor 1. Outputs are compared for
// exact equality, so both must get the same calls and the same input throughout: each round starts
// from the state the last one left.
TEST (EarlyrefF, ReservingALargerRoomChangesNothingInTheSound)
{
    fv3::earlyref_f reserved, direct;
    for (auto* er : { &reserved, &direct })
    {
        er->setSampleRate (48000.0f);
        er->setRSFactor (0.5f);
    }
    reserved.reserveRSFactor (1.0f);
    reserved.mute();

    const auto input = fv3test::noise (4096);
    EXPECT_EQ (process (reserved, input, input).left, process (direct, input, input).left);
    // From 0.5 the factor first grows and then shrinks, both times within the reserved 1.0.
    for (auto factor : { 0.9f, 0.2f })
    {
        reserved.setRSFactor (factor);
        direct.setRSFactor (factor);
        const auto a = process (reserved, input, input);
        const auto b = process (direct, input, input);
        EXPECT_EQ (a.left, b.left) << factor;
        EXPECT_EQ (a.right, b.right) << factor;
    }
}
