/*
 * Drives the delay lines, combs and all-passes one sample at a time and compares their output with
 * short hand-worked sequences or with slow reference filters. The references keep their whole
 * input history and look samples up by age, so they have no ring buffer whose wrapping could hide
 * the same mistake. Other tests cover resizing, muting, refused sizes, failed allocation and
 * modulation beyond its usual range. The primitives hold state between calls, so the order of
 * sizing, setting coefficients and processing within a test is part of what it checks.
 */
#include "engine_test_support.hpp"

#include <fv3/allpass.hpp>
#include <fv3/comb.hpp>
#include <fv3/delay.hpp>
#include <fv3/delayline.hpp>
#include <fv3/revbase.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Calls process once per sample in order and never resets p, so a second call on the same object
// carries on from the signal the first one left in it. Several tests rely on this, filling a line
// with one call and draining it with the next.
template <typename Primitive>
std::vector<float> run (Primitive& p, const std::vector<float>& input)
{
    std::vector<float> out;

    for (const float x : input)
        out.push_back (p.process (x));

    return out;
}

std::vector<float> silence (std::size_t n)
{
    return std::vector<float> (n, 0.0f);
}

std::vector<float> impulse (std::size_t n)
{
    // n must be at least 1, since the first element is written without a check.
    auto v = silence (n);
    v[0] = 1.0f;
    return v;
}

// Input history indexed by time for the reference all-passes: value `age` samples before now,
// zero before the start.
struct history
{
    std::vector<float> values;

    // Age 1 is the newest value, and callers must not pass less: with 5 values, ago (1) reads
    // index 4, ago (5) reads index 0, and ago (6) falls before the start and gives 0. Age 0 would
    // index one past the end.
    float ago (long age) const
    {
        const long i = static_cast<long> (values.size()) - age;
        return i >= 0 ? values[static_cast<std::size_t> (i)] : 0.0f;
    }
};

} // namespace

//==============================================================================
TEST (DelayF, LineOfThreeDelaysByThree)
{
    fv3::delay_f d;
    d.setsize (3);
    EXPECT_EQ (run (d, {1, 2, 3, 4}), (std::vector<float> {0, 0, 0, 1}));
}

TEST (DelayF, ACopyThroughTheLineLeavesTheSignalAndAnEmptyLineCopiesNothing)
{
    const float signal[4] {1.0f, 2.0f, 3.0f, 4.0f};
    float copy[4] {};

    fv3::delay_f empty;
    // The returned pointer tells the caller where the output is. An empty line hands back the
    // input pointer, so a caller that read from copy instead would see only the zeros it was
    // initialised with.
    EXPECT_EQ (empty.processcopy (signal, copy, 4), signal);

    fv3::delay_f line;
    line.setsize (2);
    const float* const delayed = line.processcopy (signal, copy, 4);
    // An assertion that stops the test, because the next line reads four samples through this
    // pointer.
    ASSERT_EQ (delayed, copy);
    EXPECT_EQ (std::vector<float> (delayed, delayed + 4), (std::vector<float> {0.0f, 0.0f, 1.0f, 2.0f}));
    EXPECT_EQ (signal[0], 1.0f);
}

TEST (DelayF, TapsReadTheInputOfKSamplesAgo)
{
    fv3::delay_f d;
    d.setsize (4);
    // Six inputs into four slots overwrite 1 and 2, leaving 3, 4, 5, 6. Tap 1 is therefore the
    // newest sample and tap 4, the length of the line, is the oldest one held.
    run (d, {1, 2, 3, 4, 5, 6});

    EXPECT_EQ (d.tap (1), 6.0f);
    EXPECT_EQ (d.tap (2), 5.0f);
    EXPECT_EQ (d.tap (4), 3.0f);
    EXPECT_EQ (d.peek(), 3.0f) << "the next output is the input of 4 samples ago";
}

TEST (DelayF, ZeroEmptiesAndNegativeIsIgnored)
{
    fv3::delay_f d;
    d.setsize (3);
    // A negative size must leave the 3 in place, while 0 is a valid request that empties the line.
    // The two cases must stay distinct.
    d.setsize (-1);
    EXPECT_EQ (d.getsize(), 3);
    d.setsize (0);
    EXPECT_EQ (d.getsize(), 0);
    EXPECT_EQ (d.getposition(), 0);
    EXPECT_EQ (d.tap (1), 0.0f);

    // a block through the empty line passes as it is, as through no delay at all
    float block[4] {1.0f, -2.0f, 3.0f, -4.0f};
    d.processblock (block, 4);
    EXPECT_EQ (block[0], 1.0f);
    EXPECT_EQ (block[3], -4.0f);
}

// Delay, comb and all-pass keep their signal across a resize; with no feedback the all-pass and
// the comb are plain delays, so all three must behave alike.
struct ResizeCase
{
    const char* name;
    long from;
    long to;
    // Its length also sets how many silent samples are fed in, so a trailing 0 checks that nothing
    // held comes out a second time.
    std::vector<float> expected; // outputs for silence after holding 1, 2, 3 (oldest first)
};

// Found by GoogleTest through argument-dependent lookup, so a failing case is reported by its name
// rather than as raw bytes.
void PrintTo (const ResizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeepOnResize : public testing::TestWithParam<ResizeCase>
{
};

// After a resize the output must be what a line of the new length would have given from the start.
// Growing 3 to 5 delays the held 1 by two more samples, hence two zeros first; shrinking 3 to 2
// drops the 1, whose time has already passed, and starts with 2.
TEST_P (KeepOnResize, DelayCombAndAllpassAgree)
{
    const auto& c = GetParam();
    const std::vector<float> held {1, 2, 3};

    fv3::delay_f d;
    d.setsize (c.from);
    run (d, held);
    d.setsize (c.to);
    EXPECT_EQ (run (d, silence (c.expected.size())), c.expected) << "delay_f";

    fv3::comb_f comb;
    comb.setsize (c.from);
    run (comb, held);
    comb.setsize (c.to);
    EXPECT_EQ (run (comb, silence (c.expected.size())), c.expected) << "comb_f";

    fv3::allpass_f ap;
    ap.setsize (c.from);
    run (ap, held);
    ap.setsize (c.to);
    EXPECT_EQ (run (ap, silence (c.expected.size())), c.expected) << "allpass_f";
}

// The lambda turns the name field into the test name, so names must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P (Primitives, KeepOnResize,
                          testing::Values (ResizeCase {"grow3to5", 3, 5, {0, 0, 1, 2, 3}},
                                           ResizeCase {"shrink3to2", 3, 2, {2, 3}},
                                           ResizeCase {"shrink3to1", 3, 1, {3, 0}},
                                           ResizeCase {"same3", 3, 3, {1, 2, 3, 0}}),
                          [] (const testing::TestParamInfo<ResizeCase>& paramInfo)
                          { return std::string (paramInfo.param.name); });

TEST (DelayF, ResizeAfterWrapKeepsOrder)
{
    fv3::delay_f d;
    d.setsize (3);
    // Five inputs wrap a line of three, so storage order and age order no longer agree. The resize
    // has to unroll the ring by age: copying it slot by slot would bring the samples out in the
    // wrong order.
    run (d, {9, 9, 1, 2, 3}); // position no longer at 0
    d.setsize (4);
    EXPECT_EQ (run (d, silence (4)), (std::vector<float> {0, 1, 2, 3}));
}

//==============================================================================
TEST (DelayF, ReservedLineResizesLikeAnExactOneWithinItsRoom)
{
    // Both lines receive the same sizes and the same input, so the exact one serves as the
    // reference for content carried across each resize as well as for new samples.
    fv3::delay_f exact, reserved;
    reserved.reserve (64);

    std::vector<float> ramp;
    for (int i = 1; i <= 40; ++i)
        ramp.push_back ((float) i);

    // Grow, shrink, empty and grow again, feeding a ramp in between.
    for (const long size : { 5L, 12L, 3L, 64L, 0L, 7L })
    {
        SCOPED_TRACE (size);
        exact.setsize (size);
        reserved.setsize (size);
        ASSERT_EQ (reserved.getsize(), size);
        // The reserved room must survive shrinking and even size 0, and 64 is the largest size
        // that still fits in it.
        ASSERT_EQ (reserved.getcapacity(), 64);
        if (size > 0)
        {
            // Size 0 is compared by length alone. The ramp of 40 wraps the sizes 5, 12, 3 and 7
            // but does not fill 64, where the output shows just what the resize kept.
            EXPECT_EQ (run (reserved, ramp), run (exact, ramp));
        }
    }

    // Beyond the room the line is sized exactly again.
    reserved.setsize (100);
    EXPECT_EQ (reserved.getsize(), 100);
    // Capacity 0 means the line no longer has reserved room, so outgrowing it once gives up the
    // reservation.
    EXPECT_EQ (reserved.getcapacity(), 0);
}

TEST (DelaylineF, PositionMovesBackwardAndDelaysByLength)
{
    fv3::delayline_f line;
    line.setsize (4);
    EXPECT_EQ (line.getposition(), 0);

    EXPECT_EQ (run (line, {1, 2, 3, 4, 5, 6}), (std::vector<float> {0, 0, 0, 0, 1, 2}));
    EXPECT_EQ (line.getposition(), 2); // 0 -> 3 -> 2 -> 1 -> 0 -> 3 -> 2

    // Taps count from 0 for the newest sample here, whereas delay_f counts from 1. With 6 written
    // last, tap 3 is the oldest of the four, 3.
    for (long k = 0; k < 4; ++k)
        EXPECT_EQ (line.tap (k), 6.0f - static_cast<float> (k)) << "tap " << k;
}

TEST (DelaylineF, GrowPutsSilenceAfterTheNewest)
{
    fv3::delayline_f line;
    line.setsize (3);
    run (line, {1, 2, 3});
    // Unlike delay_f, which lets the new silence out first, this line puts the silence on the
    // newest side. The held 1, 2, 3 stay at the far end, so 1 is due at once instead of two
    // samples later.
    line.setsize (5);

    EXPECT_EQ (line.getposition(), 0);
    const std::vector<float> taps {line.tap (0), line.tap (1), line.tap (2), line.tap (3), line.tap (4)};
    EXPECT_EQ (taps, (std::vector<float> {0, 0, 3, 2, 1}));
    EXPECT_EQ (line.process (0.0f), 1.0f) << "the oldest sample is the next output";
}

TEST (DelaylineF, ShrinkKeepsTheNewest)
{
    fv3::delayline_f line;
    line.setsize (3);
    // The fourth input overwrites the 1, leaving 2, 3, 4. Shrinking to two then drops the 2, and
    // the survivors still come out oldest first.
    run (line, {1, 2, 3, 4});
    line.setsize (2);

    EXPECT_EQ (line.tap (0), 4.0f);
    EXPECT_EQ (line.tap (1), 3.0f);
    EXPECT_EQ (run (line, silence (2)), (std::vector<float> {3, 4}));
}

TEST (DelaylineF, NonPositiveSizeIgnoredAndMuteKeepsPosition)
{
    fv3::delayline_f line;
    line.setsize (5);
    // Zero is refused here, where delay_f would empty itself, so a line once sized stays usable.
    line.setsize (0);
    line.setsize (-2);
    EXPECT_EQ (line.getsize(), 5);

    run (line, {1, 2});
    line.mute();
    // Two writes in a line of five move the position 0 -> 4 -> 3. Muting clears the samples but
    // must not rewind it.
    EXPECT_EQ (line.getposition(), 3);
    EXPECT_EQ (line.tap (0), 0.0f);
}

TEST (DelaylineF, LengthFromMilliseconds)
{
    fv3::delayline_f line;
    line.setSampleRate (48000.0f);
    line.setPrimeMode (true);
    // 10 ms at 48000 Hz is 480 samples. The next line shows that a length of zero still becomes 1,
    // so a conversion in prime mode does not yield an empty line.
    EXPECT_EQ (line.p_ (10.0f), 487); // 480 raised to a prime
    EXPECT_EQ (line.p_ (0.0f), 1);
    line.setPrimeMode (false);
    EXPECT_EQ (line.p_ (10.0f), 480);
    EXPECT_EQ (line.getsize(), 0) << "p_ and setSampleRate resize nothing";
}

//==============================================================================
TEST (CombF, FeedForwardAddsTheScaledDelayedInput)
{
    fv3::comb_f comb;
    comb.setsize (2);
    comb.setfeedback (0.5f);
    std::vector<float> out;

    // Each output is x plus half the input of two samples ago: the 1 returns as 0.5 at the third
    // sample. The line stores the input and not the output, so that 0.5 does not echo again at the
    // fifth.
    for (const float x : {1.0f, 0.0f, 0.0f, 2.0f, 0.0f})
        out.push_back (comb.process_ff (x));

    EXPECT_EQ (out, (std::vector<float> {1, 0, 0.5f, 2, 0}));
}

TEST (CombF, FeedbackFormRecirculatesThroughTheDamping)
{
    fv3::comb_f comb;
    comb.setsize (2);
    comb.setfeedback (0.5f);
    // The impulse leaves at sample 2 and sets the low-pass state to 0.5, which writes 0.5 * 0.5 =
    // 0.25 back, heard at sample 4. At sample 3 the state has fallen to 0.25 and writes 0.125,
    // heard at sample 5.
    comb.setdamp (0.5f);
    // the low-pass (state = 0.5 y + 0.5 state) smears each pass over the following samples
    EXPECT_EQ (run (comb, impulse (7)), (std::vector<float> {0, 0, 1, 0, 0.25f, 0.125f, 0.125f}));
}

//==============================================================================
TEST (AllpassF, ImpulseResponseOfLengthOne)
{
    fv3::allpass_f ap;
    ap.setsize (1);
    ap.setfeedback (0.5f);
    // With delayed value d, the stored value is u = x + 0.5 d and the output is d - 0.5 u. First d
    // = 0, u = 1, giving -0.5; then d = 1, u = 0.5, giving 0.75; then d = 0.5, u = 0.25, giving
    // 0.375.
    EXPECT_EQ (run (ap, impulse (3)), (std::vector<float> {-0.5f, 0.75f, 0.375f}));
}

TEST (AllpassF, ResizeFiltersTheStoredSignalOnceMore)
{
    // Resizing drains the old buffer through the filter instead of copying raw contents, so the
    // stored 1 arrives as 0.75. A raw copy would make the second output 0.75 rather than 0.5625.
    // With zero feedback the extra pass changes nothing, which is why the resize table above can
    // expect the same from all three primitives.
    fv3::allpass_f ap;
    ap.setsize (1);
    ap.setfeedback (0.5f);
    ap.process (1.0f); // stores u = 1
    ap.setsize (2);    // moves the next output, 0.75, to the end of the new buffer

    // then: d = 0 -> 0; d = 0.75 -> u = 0.375, y = 0.75 - 0.1875
    EXPECT_EQ (run (ap, silence (2)), (std::vector<float> {0.0f, 0.5625f}));
}

TEST (AllpassF, SubnormalOutputIsReturnedAsZero)
{
    fv3::allpass_f ap;
    ap.setsize (1);
    ap.setfeedback (0.0f);
    const float tiny = std::numeric_limits<float>::denorm_min() * 1000.0f;
    // Makes sure the value really is subnormal at run time; otherwise the zeros below would prove
    // nothing.
    ASSERT_EQ (std::fpclassify (tiny), FP_SUBNORMAL);

    // With no feedback this call returns the empty slot and merely stores tiny, so the flush is
    // put to the test by the following call.
    EXPECT_EQ (ap.process (tiny), 0.0f);
    EXPECT_EQ (ap.process (0.0f), 0.0f) << "the stored subnormal comes out flushed";
}

//==============================================================================
TEST (AllpassmF, SizingClampsTheModulation)
{
    fv3::allpassm_f ap;
    // The modulation depth is held to 0 .. n and the buffer is n plus that depth. A request of 200
    // on length 100 becomes 100, giving a buffer of 200, and -5 becomes 0, leaving just the 100.
    ap.setsize (100, 200);
    EXPECT_EQ (ap.getsize(), 200);
    EXPECT_EQ (ap.getmodulationsize(), 100);

    ap.setsize (100, -5);
    EXPECT_EQ (ap.getsize(), 100);
    EXPECT_EQ (ap.getmodulationsize(), 0);

    ap.setsize (0, 10);
    ap.setsize (-3, 10);
    EXPECT_EQ (ap.getsize(), 100) << "non-positive lengths are ignored";
}

// At v = 0 the modulated all-pass is a plain delay of n samples (no feedback): the read starts
// 2 m' ahead of the write in a buffer of n + m'. m' = n used to start one past the end.
// (m' >= 1 here, as in the reverbs: with m' = 0 the interpolator's second read is the newest sample.)
struct MidDelayCase
{
    long n;
    long m;
};

void PrintTo (const MidDelayCase& c, std::ostream* os)
{
    *os << "n " << c.n << " m " << c.m;
}

class AllpassmMidDelay : public testing::TestWithParam<MidDelayCase>
{
};

TEST_P (AllpassmMidDelay, ImpulseComesOutAfterN)
{
    const auto c = GetParam();
    fv3::allpassm_f ap;
    ap.setsize (c.n, c.m);

    for (int pass = 0; pass < 2; ++pass) // the same after mute
    {
        SCOPED_TRACE (pass == 0 ? "after setsize" : "after mute");
        // Long enough to go round the buffer at least three times, so an impulse that came back
        // after its first exit would be seen.
        const auto out = run (ap, impulse (static_cast<std::size_t> (3 * (c.n + c.m) + 4)));

        for (std::size_t t = 0; t < out.size(); ++t)
            EXPECT_EQ (out[t], t == static_cast<std::size_t> (c.n) ? 1.0f : 0.0f) << "t = " << t;

        // By now the positions have moved on, so the second pass shows that mute clears the buffer
        // and also leaves read and write the right distance apart.
        ap.mute();
    }
}

// The cases cover a depth below, equal to and above the length. {100, 200} and {2, 5} are cut down
// to m' = n, so they must still answer after 100 and 2 samples.
INSTANTIATE_TEST_SUITE_P (Primitives, AllpassmMidDelay,
                          testing::Values (MidDelayCase {336, 45}, MidDelayCase {100, 1}, MidDelayCase {100, 99},
                                           MidDelayCase {100, 100}, MidDelayCase {100, 200}, MidDelayCase {7, 3},
                                           MidDelayCase {1, 1}, MidDelayCase {2, 5}),
                          [] (const testing::TestParamInfo<MidDelayCase>& paramInfo)
                          { return "n" + std::to_string (paramInfo.param.n) + "m" + std::to_string (paramInfo.param.m); });

namespace
{
// Straightforward modulated all-pass: delay n - m' + D split into a whole part A and an
// all-pass interpolated fraction, D = m' (v + 1).
struct referenceallpassm
{
    // m is used as given, without the clamp that allpassm_f applies, so it must lie within 0 .. n
    // for the two to agree.
    long n, m;
    float feedback, decay;
    history w;
    // The interpolator's previous output. It is recursive, so process has to be called exactly
    // once per sample, in step with the filter under test.
    float state = 0.0f;

    float process (float x, float v)
    {
        // With n = 53, m = 11 and v = 0.5, D is 16.5, so F = 16, mu = 0.5 and age = 58, a delay of
        // 58.5 = n + m v. At v = 0, mu is 1 and the previous output cancels the older sample,
        // leaving a plain delay of n.
        const auto D = static_cast<float> (static_cast<double> (m) * (static_cast<double> (v) + 1.0));
        const float F = std::floor (D);
        const float mu = F - D + 1.0f;
        const long age = n - m + static_cast<long> (F); // age 1 is the newest input
        const float d = mu * (w.ago (age) - state) + w.ago (age + 1);
        state = d;
        const float in = x + feedback * d;
        // Appended after both reads, so that age 1 means the previous call's value. Pushing first
        // would shorten the loop by one sample.
        w.values.push_back (in);
        return decay * d - feedback * in;
    }
};
} // namespace

TEST (AllpassmF, MatchesReferenceUnderModulation)
{
    const long n = 53, m = 11;
    fv3::allpassm_f ap;
    ap.setsize (n, m);
    ap.setfeedback (0.6f);
    ap.setdecay (0.9f);
    referenceallpassm ref {n, m, 0.6f, 0.9f, {}};

    const auto input = fv3test::noise (1500);

    for (std::size_t t = 0; t < input.size(); ++t)
    {
        // Keeps v inside -1 .. 1. D then runs from about 0.55 to 21.45, so the older of the two
        // reads is at most 53 - 11 + 21 + 1 = 64 samples back, which is n + m.
        const float v = 0.95f * std::sin (0.013f * static_cast<float> (t));
        // Both sides get the same input and modulation in the same step. It stops at the first
        // mismatch, because feedback would carry an error into the samples after it.
        ASSERT_NEAR (ap.process (input[t], v), ref.process (input[t], v), 1e-5f) << "t = " << t;
    }
}

//==============================================================================
namespace
{
// Nested all-passes written out over explicit histories of what each buffer receives.
struct referenceallpass2
{
    // The letter pairs run alike: i for the inner and o for the outer loop, with l for delay, g
    // for feedback and q for decay. Tests fill the struct by position, so the field order matters.
    long li, lo;
    float gi, go, qi, qo;
    history inner, outer;

    // The outer all-pass has the inner one in its delay path: u enters the inner filter, and what
    // that gives out is what the outer history receives. Without feedback an impulse therefore
    // appears after li + lo samples. Both delays are read before either push, so the ages count
    // from the previous sample.
    float process (float x)
    {
        const float dOuter = outer.ago (lo);
        const float u = x + go * dOuter;
        const float y = qo * dOuter - go * u;
        const float dInner = inner.ago (li);
        const float s = u + gi * dInner;
        outer.values.push_back (qi * dInner - gi * s);
        inner.values.push_back (s);
        return y;
    }
};

struct referenceallpass3
{
    long li, m, lm, lo;
    float gi, gm, go, qi, qm, qo;
    history inner, middle, outer;

    // One level deeper than referenceallpass2: u goes into the middle all-pass, its s into the
    // inner one, the inner output fills the middle history and the middle output fills the outer.
    // The path without feedback is li + lm + lo samples long.
    float process (float x, float v)
    {
        const auto D = static_cast<float> (static_cast<double> (m) * (static_cast<double> (v) + 1.0));
        const float F = std::floor (D);
        const float frac = D - F;
        const long age = li - m + static_cast<long> (F); // inner delay li + m v

        const float dOuter = outer.ago (lo);
        const float u = x + go * dOuter;
        const float y = qo * dOuter - go * u;
        const float dMiddle = middle.ago (lm);
        const float s = u + gm * dMiddle;
        outer.values.push_back (qm * dMiddle - gm * s);
        // Plain linear interpolation with no memory, unlike the recursive one in
        // referenceallpassm. For li = 61, m = 9 and v = 0.5, D is 13.5 and age is 65, so samples
        // 65 and 66 are averaged for a delay of 65.5 = li + m v.
        const float dInner = (1.0f - frac) * inner.ago (age) + frac * inner.ago (age + 1);
        const float w = s + gi * dInner;
        middle.values.push_back (qi * dInner - gi * w);
        inner.values.push_back (w);
        return y;
    }
};
} // namespace

TEST (Allpass2F, MatchesReference)
{
    fv3::allpass2_f ap;
    ap.setsize (37, 23);
    ap.setinnerfeedback (0.25f);
    ap.setouterfeedback (0.4f);
    ap.setinnerdecay (0.93f);
    ap.setouterdecay (0.85f);
    referenceallpass2 ref {37, 23, 0.25f, 0.4f, 0.93f, 0.85f, {}, {}};

    const auto input = fv3test::noise (1000);

    for (std::size_t t = 0; t < input.size(); ++t)
        ASSERT_NEAR (ap.process (input[t]), ref.process (input[t]), 1e-5f) << "t = " << t;

    // taps read the buffers back from their positions: outer holds what the inner loop fed it
    EXPECT_FLOAT_EQ (ap.innertap (1), ref.inner.ago (1));
    // Compared after the run, when age 1 is the value pushed last; this pins the tap numbering to
    // start at 1 for the newest.
    EXPECT_FLOAT_EQ (ap.innertap (30), ref.inner.ago (30));
    EXPECT_FLOAT_EQ (ap.outertap (5), ref.outer.ago (5));
}

TEST (Allpass2F, NonPositiveLengthLeavesItUnchanged)
{
    fv3::allpass2_f a, b;

    // Both objects get the same history, so b shows what a should still do after its refused
    // resizes.
    for (auto* ap : {&a, &b})
    {
        ap->setsize (5, 7);
        ap->setouterfeedback (0.5f);
        ap->process (1.0f);
    }

    // One length is valid in each call, and it must not be applied on its own: a half-done resize
    // would show up in the sizes or in the comparison with b.
    a.setsize (10, 0);
    a.setsize (0, 10);
    EXPECT_EQ (a.getinnersize(), 5);
    EXPECT_EQ (a.getoutersize(), 7);

    const auto input = fv3test::noise (40);
    EXPECT_EQ (run (a, input), run (b, input)) << "content and positions survive";
}

TEST (Allpass3F, SizingWithModulation)
{
    struct Case
    {
        long li, m, lm, lo;
        long inner, modulation;
    };

    // The last two columns are the expected inner buffer, li plus the clamped depth, and that
    // depth. A depth of 50 on li = 10 is cut to 10, giving 20, while -3 becomes 0, giving 10.
    const Case cases[] {{100, 30, 50, 70, 130, 30}, {10, 50, 5, 5, 20, 10}, {10, -3, 5, 5, 10, 0}, {1, 1, 1, 1, 2, 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.li << ", " << c.m << ", " << c.lm << ", " << c.lo);
        fv3::allpass3_f ap;
        ap.setsize (c.li, c.m, c.lm, c.lo);
        EXPECT_EQ (ap.getinnersize(), c.inner);
        EXPECT_EQ (ap.getmodulationsize(), c.modulation);
        EXPECT_EQ (ap.getmiddlesize(), c.lm);
        EXPECT_EQ (ap.getoutersize(), c.lo);

        // One delay length at a time is zero or negative, with the others valid, so each of the
        // three is shown to be checked.
        ap.setsize (0, 1, 1, 1);
        ap.setsize (1, 1, 0, 1);
        ap.setsize (1, 1, 1, -1);
        EXPECT_EQ (ap.getinnersize(), c.inner) << "a non-positive length is ignored";
    }
}

TEST (Allpass3F, MatchesReferenceUnderModulation)
{
    struct Case
    {
        long li, m, lm, lo;
    };

    // The second case sets the depth equal to the inner length, so the read comes within about two
    // samples of the newest; the third has no modulation at all. None exceeds li, because the
    // reference does not clamp.
    const Case cases[] {{61, 9, 29, 41}, {20, 20, 3, 2}, {5, 0, 7, 3}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.li << ", " << c.m << ", " << c.lm << ", " << c.lo);
        fv3::allpass3_f ap;
        ap.setsize (c.li, c.m, c.lm, c.lo);
        ap.setinnerfeedback (0.25f);
        ap.setmiddlefeedback (0.3f);
        ap.setouterfeedback (0.4f);
        ap.setinnerdecay (0.9f);
        ap.setmiddledecay (0.8f);
        ap.setouterdecay (0.7f);
        referenceallpass3 ref {c.li, c.m, c.lm, c.lo, 0.25f, 0.3f, 0.4f, 0.9f, 0.8f, 0.7f, {}, {}, {}};

        const auto input = fv3test::noise (1200, 7);

        for (std::size_t t = 0; t < input.size(); ++t)
        {
            const float v = 0.9f * std::sin (0.011f * static_cast<float> (t));
            ASSERT_NEAR (ap.process (input[t], v), ref.process (input[t], v), 1e-5f) << "t = " << t;
        }

        EXPECT_FLOAT_EQ (ap.middletap (2), ref.middle.ago (2));
        EXPECT_FLOAT_EQ (ap.outertap (1), ref.outer.ago (1));
    }
}

TEST (Allpass3F, MidDelayIsLiAfterSetsizeAndMute)
{
    fv3::allpass3_f ap;
    ap.setsize (12, 12, 1, 1); // m' = Li: the start read position wraps to the buffer's start
    // no feedback, unit decays: y = outer delayed (1) of middle delayed (1) of inner delayed (Li)
    for (int pass = 0; pass < 2; ++pass)
    {
        const auto out = run (ap, impulse (40));

        // 12 samples in the inner buffer plus one each in the middle and outer make 14. The second
        // pass shows that mute brings the same distance back from wherever the positions ended up.
        for (std::size_t t = 0; t < out.size(); ++t)
            EXPECT_EQ (out[t], t == 14 ? 1.0f : 0.0f) << "t = " << t;

        ap.mute();
    }
}

TEST (NestedAllpasses, SubnormalOutputIsReturnedAsZero)
{
    // a tiny outer decay turns every non-zero output into a subnormal, which must come out as 0
    const float tiny = std::numeric_limits<float>::min() / 4.0f;

    fv3::allpass2_f ap2;
    ap2.setsize (2, 3);
    ap2.setouterdecay (tiny);
    fv3::allpass3_f ap3;
    ap3.setsize (2, 1, 2, 3);
    ap3.setouterdecay (tiny);

    // Twenty samples are enough for the impulse to reach both outputs, after 2 + 3 = 5 samples in
    // ap2 and 2 + 2 + 3 = 7 in ap3. A shorter run would see zeros without any flushing.
    for (const float x : impulse (20))
    {
        EXPECT_EQ (ap2.process (x), 0.0f);
        EXPECT_EQ (ap3.process (x, 0.0f), 0.0f);
    }
}

//==============================================================================
// A size whose byte count overflows: operator new[] throws before any allocator (the sanitizer's
// included) is asked. Each primitive prints its message, rethrows and stays as it was.
TEST (Primitives, AllocationFailurePrintsRethrowsAndKeepsTheObjectUsable)
{
    constexpr long huge = std::numeric_limits<long>::max();
    const std::string hugeText = std::to_string (huge);

    struct Case
    {
        std::string name;
        std::function<void()> fail;
        std::string message;
        // Run after the failure on the same object. The lambdas hold references to the primitives,
        // which therefore have to be declared before the table and outlive it.
        std::function<bool()> stillWorks; // resizes to a normal size and processes
    };

    fv3::delay_f delay;
    fv3::delayline_f line;
    fv3::comb_f comb;
    fv3::allpass_f ap;
    fv3::allpassm_f apm;
    fv3::allpass2_f ap2;
    fv3::allpass3_f ap3;
    // These two already have buffers when the allocation fails, while the others start out empty.
    // For ap2 the old sizes 3 and 4 must both remain, although the inner length 10 could have been
    // allocated.
    delay.setsize (4);
    ap2.setsize (3, 4);

    const std::vector<Case> cases {
        {"delay", [&]
         { delay.setsize (huge); },
         "delay::setsize(" + hugeText + ") bad_alloc\n",
         [&]
         { delay.setsize (8); return delay.getsize() == 8 && delay.process (1.0f) == 0.0f; }},
        {"delayline", [&]
         { line.setsize (huge); },
         "delayline::setsize(" + hugeText + ") bad_alloc\n",
         [&]
         { line.setsize (8); return line.process (1.0f) == 0.0f && line.tap (0) == 1.0f; }},
        {"comb", [&]
         { comb.setsize (huge); },
         "comb::setsize(" + hugeText + ") bad_alloc\n",
         [&]
         { comb.setsize (8); return comb.process (1.0f) == 0.0f; }},
        {"allpass", [&]
         { ap.setsize (huge); },
         "allpass::setsize(" + hugeText + ") bad_alloc\n",
         [&]
         { ap.setsize (8); return ap.getsize() == 8 && ap.process (0.0f) == 0.0f; }},
        {"allpassm", [&]
         { apm.setsize (huge, 5); },
         "allpassm::setsize(" + hugeText + ") bad_alloc\n",
         [&]
         { apm.setsize (8, 2); return apm.getsize() == 10 && apm.process (1.0f, 0.0f) == 0.0f; }},
        {"allpass2", [&]
         { ap2.setsize (10, huge); },
         "allpass2::setsize(10," + hugeText + ") bad_alloc\n",
         [&]
         { return ap2.getinnersize() == 3 && ap2.getoutersize() == 4 && ap2.process (1.0f) == 0.0f; }},
        {"allpass3", [&]
         { ap3.setsize (10, 2, 10, huge); },
         "allpass3::setsize(10,10," + hugeText + ") bad_alloc\n",
         [&]
         { ap3.setsize (10, 2, 10, 10); return ap3.getinnersize() == 12 && ap3.process (1.0f, 0.0f) == 0.0f; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Capturing has to begin before the failing call and is ended by reading the text back,
        // which keeps each case's message apart from the next.
        testing::internal::CaptureStderr();
        EXPECT_THROW (c.fail(), std::bad_alloc);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), c.message);
        EXPECT_TRUE (c.stillWorks());
    }
}

//==============================================================================
// Lengths as the reverbs derive them (base length at 34125 Hz scaled by rate x factor) at rates
// and factors where they collapse to one or two samples or grow large: processing noise with
// modulation slightly beyond -1 .. 1 must stay finite and (under the address sanitizer) inside
// every buffer.
namespace
{
// Lengths through the base class's own conversion (truncate, at least 1, next prime).
struct lengths : fv3::revbase_f
{
    void processreplace (float*, float*, float*, float*, long) override {}

    long scaled (float base, float k) { return p_ (base, k); }
};
} // namespace

TEST (Primitives, SizedAtExtremeRatesAndFactorsStayInsideAndFinite)
{
    const auto input = fv3test::noise (3000, 3);

    for (const float fs : fv3test::extremeRates)
    {
        for (const float factor : fv3test::extremeFactors)
        {
            SCOPED_TRACE (testing::Message() << "fs " << fs << " factor " << factor);
            // k scales delay lengths by rate and factor, km the depth of apm by rate alone. At
            // 68250 Hz with factor 0.5, k is 1 and km is 2, so the depth can grow relative to the
            // length and the clamp may come into play.
            const float k = fs * factor / 34125.0f;
            const float km = fs / 34125.0f;
            lengths len;
            const auto scaled = [&len] (float base, float scale)
            { return len.scaled (base, scale); };

            fv3::delay_f delay;
            fv3::delayline_f line;
            fv3::comb_f comb;
            fv3::allpass_f ap;
            fv3::allpassm_f apm;
            fv3::allpass2_f ap2;
            fv3::allpass3_f ap3;

            delay.setsize (scaled (1572, k));
            // The 10 is added after the conversion, so this line has some room even when the
            // scaled length collapses to 1.
            line.setsize (scaled (0.0817f * 34125.0f, k) + 10);
            comb.setsize (scaled (22.0f * 34.125f, k));
            comb.setfeedback (0.3f);
            ap.setsize (scaled (430, k));
            ap.setfeedback (0.78f);
            apm.setsize (scaled (239, k), scaled (32, km));
            apm.setfeedback (0.375f);
            ap2.setsize (scaled (1944, k), scaled (612, k));
            ap2.setinnerfeedback (0.25f);
            ap2.setouterfeedback (0.406f);
            ap3.setsize (scaled (1212, k), scaled (121, k), scaled (816, k), scaled (1264, k));
            ap3.setinnerfeedback (0.25f);
            ap3.setmiddlefeedback (0.25f);
            ap3.setouterfeedback (0.406f);

            std::vector<float> out;
            float sum = 0.0f;

            for (std::size_t t = 0; t < input.size(); ++t)
            {
                const float x = input[t];
                const float v = 1.1f * std::sin (0.05f * static_cast<float> (t));
                // The moving tap index starts at 0 and climbs with t, running past the end of
                // short lines on purpose; the fixed taps further down, such as 700 and 900, do the
                // same to the nested all-passes.
                float y = delay.process (x) + delay.tap (1) + delay.tap (static_cast<long> (t % 5000));
                y += line.process (x) + line.tap (static_cast<long> (t % 7000));
                y += comb.process_ff (x) + comb.process (x);
                y += ap.process (x) + apm.process (x, v) + ap2.process (x) + ap3.process (x, v);
                y += ap2.innertap (3) + ap2.outertap (700) + ap3.innertap (9) + ap3.middletap (1) + ap3.outertap (900);
                out.push_back (y);
                sum += std::fabs (y);
            }

            EXPECT_TRUE (fv3test::allfinite (out));
            // Rules out a run of pure silence, which would also count as finite.
            EXPECT_GT (sum, 0.0f);
        }
    }
}

TEST (AllpassmF, ModulationOutsideTheUsualRangeStillReadsInside)
{
    // m' = n, so the buffer is exactly 2 m' long and the start would be one past its end
    for (const long n : {1L, 2L, 100L})
    {
        SCOPED_TRACE (n);
        fv3::allpassm_f ap;
        // The requested depth of 2n is clamped to n, giving the buffer of 2n. ap3 gets the same
        // layout for its inner loop by asking for n directly.
        ap.setsize (n, 2 * n);
        ap.setfeedback (0.5f);
        fv3::allpass3_f ap3;
        ap3.setsize (n, n, 1, 1);
        ap3.setinnerfeedback (0.5f);

        const auto input = fv3test::noise (500);
        std::vector<float> out;

        for (std::size_t t = 0; t < input.size(); ++t)
        {
            // Near the peaks D = m' (v + 1) reaches about 4.5 m' and -2.5 m', far outside a buffer
            // of 2 m'. For n = 100 that is about 450 and -250 against 200 slots. No output values
            // are expected here, just finite ones.
            const float v = 3.5f * std::sin (0.1f * static_cast<float> (t)); // well beyond -1 .. 1
            out.push_back (ap.process (input[t], v) + ap3.process (input[t], v));
        }

        EXPECT_TRUE (fv3test::allfinite (out));
    }
}
