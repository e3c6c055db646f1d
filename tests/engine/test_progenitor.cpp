/*
 * Checks a tank-based late reverb, fv3::progenitor_f, and then the behaviour it has in common with
 * fv3::progenitor2_f. The first part reads state through getters: element sizes, tank gain and
 * limited settings are compared with numbers worked out beforehand, mostly from tables that drive
 * parameterised tests. The second part is a typed suite that runs bursts or impulses through whole
 * reverbs. Many of its tests feed two instances with related input and demand bit-identical
 * output, so they depend on processing being deterministic. A test normally builds a reverb, sizes
 * it with prepare (rate and optional factor), adjusts settings and then processes; the clamp tests
 * set first, because sizing is what limits the value.
 */
#include "engine_test_support.hpp"
#include "late_reverb_support.hpp"

#include <fv3/progenitor.hpp>
#include <fv3/progenitor2.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using fv3test::energy;
using fv3test::prepare;
using fv3test::process;
using fv3test::stereo;

namespace
{

// Fixes the helper's third argument, so a test here gives just a burst length and a total length.
// A total longer than the burst leaves room to observe the tail, as with 256 and 768; equal
// lengths end the run with the burst.
stereo noiseburst (std::size_t burst, std::size_t total)
{
    return fv3test::noiseburst (burst, total, 3);
}

//==============================================================================
// Element lengths, in samples, at 48 kHz for size factors 1 and 2 (worked out by hand from the
// base lengths: trunc (base x rate x factor / 34125), then the next prime).
struct lengthcase
{
    // Names the row in failure messages and, once its spaces are removed, in the test name. Two
    // rows must therefore still differ without their spaces.
    std::string element;
    // Takes the reverb by const reference, so the auto& parameter of each lambda in the table
    // deduces a const type and only const getters can be called. The result is converted to long,
    // which keeps the later comparison between equal types.
    std::function<long (const fv3::progenitor_f&)> length;
    long atFactor1;
    long atFactor2;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. It makes a failure show the element's name instead of the raw bytes of the
// parameter.
void PrintTo (const lengthcase& c, std::ostream* os)
{
    *os << c.element;
}

// Where an element is modulated, its reported size includes the modulation range, so the row
// subtracts that range to get the plain delay. For the modAP elements this matters twice over:
// their range stays the same when the factor changes, while the range inside nestAP3 grows with it
// (173 to 347 on the left). Lengths of 1 stay 1 although 1 is not prime: for delay1R a base of 1
// gives trunc (1.41) = 1, then trunc (2.81) = 2 at factor 2.
const std::vector<lengthcase> tankLengths {
    {"modAP1L", [] (auto& p)
     { return p.gettankl().modAP1.getsize() - p.gettankl().modAP1.getmodulationsize(); },
     337, 673},
    {"modAP2L", [] (auto& p)
     { return p.gettankl().modAP2.getsize() - p.gettankl().modAP2.getmodulationsize(); },
     557, 1103},
    {"modAP1R", [] (auto& p)
     { return p.gettankr().modAP1.getsize() - p.gettankr().modAP1.getmodulationsize(); },
     293, 577},
    {"modAP2R", [] (auto& p)
     { return p.gettankr().modAP2.getsize() - p.gettankr().modAP2.getmodulationsize(); },
     463, 929},
    {"nestAP2L inner", [] (auto& p)
     { return p.gettankl().nestAP2.getinnersize(); },
     2741, 5471},
    {"nestAP2L outer", [] (auto& p)
     { return p.gettankl().nestAP2.getoutersize(); },
     863, 1721},
    {"nestAP2R inner", [] (auto& p)
     { return p.gettankr().nestAP2.getinnersize(); },
     2861, 5717},
    {"nestAP2R outer", [] (auto& p)
     { return p.gettankr().nestAP2.getoutersize(); },
     521, 1039},
    {"nestAP3L inner", [] (auto& p)
     { return p.gettankl().nestAP3.getinnersize() - p.gettankl().nestAP3.getmodulationsize(); },
     1709, 3413},
    {"nestAP3L modulation", [] (auto& p)
     { return p.gettankl().nestAP3.getmodulationsize(); },
     173, 347},
    {"nestAP3L middle", [] (auto& p)
     { return p.gettankl().nestAP3.getmiddlesize(); },
     1151, 2297},
    {"nestAP3L outer", [] (auto& p)
     { return p.gettankl().nestAP3.getoutersize(); },
     1777, 3557},
    {"nestAP3R inner", [] (auto& p)
     { return p.gettankr().nestAP3.getinnersize() - p.gettankr().nestAP3.getmodulationsize(); },
     2053, 4091},
    {"nestAP3R modulation", [] (auto& p)
     { return p.gettankr().nestAP3.getmodulationsize(); },
     7, 17},
    {"nestAP3R middle", [] (auto& p)
     { return p.gettankr().nestAP3.getmiddlesize(); },
     967, 1949},
    {"nestAP3R outer", [] (auto& p)
     { return p.gettankr().nestAP3.getoutersize(); },
     1889, 3769},
    {"delay1L", [] (auto& p)
     { return p.gettankl().delay1.getsize(); },
     2, 5},
    {"delay2L", [] (auto& p)
     { return p.gettankl().delay2.getsize(); },
     1483, 2969},
    {"delay3L", [] (auto& p)
     { return p.gettankl().delay3.getsize(); },
     487, 967},
    {"delay4L", [] (auto& p)
     { return p.gettankl().delay4.getsize(); },
     2213, 4423},
    {"delay1R", [] (auto& p)
     { return p.gettankr().delay1.getsize(); },
     1, 2},
    {"delay2R", [] (auto& p)
     { return p.gettankr().delay2.getsize(); },
     2053, 4111},
    {"delay3R", [] (auto& p)
     { return p.gettankr().delay3.getsize(); },
     709, 1409},
    {"delay4R", [] (auto& p)
     { return p.gettankr().delay4.getsize(); },
     23, 47},
};

// Carries no state of its own; each test builds its own reverb, so the rows cannot influence one
// another.
class TankLength : public ::testing::TestWithParam<lengthcase>
{
};

TEST_P (TankLength, ScalesWithRateAndFactorToTheNextPrime)
{
    fv3::progenitor_f p;
    prepare (p, 48000.0f, 1.0f);
    EXPECT_EQ (GetParam().length (p), GetParam().atFactor1);

    // Changes the factor on an instance that is already sized, without another prepare, so the
    // setter alone has to resize the tank.
    p.setRSFactor (2.0f);
    EXPECT_EQ (GetParam().length (p), GetParam().atFactor2);
}

INSTANTIATE_TEST_SUITE_P (ProgenitorF, TankLength, ::testing::ValuesIn (tankLengths),
                          [] (const auto& paramInfo)
                          {
                              // GoogleTest accepts only letters, digits and underscores in a
                              // parameter name, so "nestAP2L inner" has to become "nestAP2Linner".
                              auto name = paramInfo.param.element;
                              name.erase (std::remove (name.begin(), name.end(), ' '), name.end());
                              return name;
                          });

TEST (ProgenitorF, ModulationOfTheModulatedAllpassesFollowsTheRateNotTheFactor)
{
    fv3::progenitor_f p;
    prepare (p, 48000.0f, 1.0f);
    EXPECT_EQ (p.gettankl().modAP1.getmodulationsize(), 47); // 32 x 48000 / 34125 = 45.0 -> 47

    // With the factor applied the range would come from trunc (90.02) = 90 and end at 97, so an
    // unchanged 47 shows that the factor is left out.
    p.setRSFactor (2.0f);
    EXPECT_EQ (p.gettankl().modAP1.getmodulationsize(), 47);
    EXPECT_EQ (p.gettankr().modAP2.getmodulationsize(), 47);
}

//==============================================================================
struct decaycase
{
    float decayTime;
    float factor;
    // Holds 0.237 to the power factor / decayTime, with 0 standing for a decay time of zero, where
    // that quotient does not exist.
    float expectedGain;
};

class TankGain : public ::testing::TestWithParam<decaycase>
{
};

TEST_P (TankGain, IsTheBaseToTheFactorOverTheDecayTime)
{
    const auto c = GetParam();
    fv3::progenitor_f p;
    prepare (p, 48000.0f, c.factor);
    p.setdecaytime (c.decayTime);
    // The tolerance is absolute up to an expected gain of 1 and relative above it. All the rows
    // below lie under 1, so 1e-5 applies to them.
    EXPECT_NEAR (p.gettankgain(), c.expectedGain, 1e-5f * std::max (1.0f, c.expectedGain));
}

// The rows pair up to show that only the quotient counts: 1 / 2 and 2 / 4 both give the exponent
// 0.5, and 0.565 / 0.5 gives 1.13. The last row has a decay time of 0 and expects a gain of
// exactly zero within the tolerance, not an infinity or a NaN from the division.
INSTANTIATE_TEST_SUITE_P (ProgenitorF, TankGain,
                          ::testing::Values (decaycase {2.0f, 1.0f, std::pow (0.237f, 0.5f)},
                                             decaycase {2.0f, 2.0f, 0.237f},
                                             decaycase {1.0f, 2.0f, std::pow (0.237f, 2.0f)},
                                             decaycase {4.0f, 2.0f, std::pow (0.237f, 0.5f)},
                                             decaycase {0.5f, 0.565f, std::pow (0.237f, 1.13f)},
                                             decaycase {0.0f, 1.0f, 0.0f}));

TEST (ProgenitorF, DefaultTankGainIsAboutPoint487)
{
    // Reads the gain straight after construction, before any sizing. The value agrees with the
    // square root of 0.237, about 0.4868, which is the quotient 0.5 again.
    fv3::progenitor_f p;
    EXPECT_NEAR (p.gettankgain(), 0.487f, 5e-4f);
}

//==============================================================================
TEST (ProgenitorF, OutputLowpassStaysBelowARateOver2Point5)
{
    fv3::progenitor_f p;
    prepare (p, 44100.0f);
    p.setoutputlowpassfreq (20000.0f);
    // The limit is 44100 / 2.5 = 17640, lower than the Nyquist frequency of 22050. The second
    // setting, 5000, lies under it and has to come back unchanged.
    EXPECT_EQ (p.getoutputlowpassfreq(), 17640.0f);

    p.setoutputlowpassfreq (5000.0f);
    EXPECT_EQ (p.getoutputlowpassfreq(), 5000.0f);
}

TEST (ProgenitorF, ALowerRateReLimitsTheCornerFrequencies)
{
    fv3::progenitor_f p;
    EXPECT_EQ (p.getoutputlowpassfreq(), 10000.0f);

    prepare (p, 8000.0f);
    // Two different limits show up at 8000 Hz: the output lowpass stops at 8000 / 2.5 = 3200,
    // while the tank and input lowpasses stop at half the rate, 4000. The bass and DC block
    // corners, 500 and 5, are below both and stay as they are.
    EXPECT_EQ (p.getoutputlowpassfreq(), 3200.0f);
    EXPECT_EQ (p.gettanklowpassfreq(), 4000.0f);
    EXPECT_EQ (p.getinputlowpassfreq(), 4000.0f);
    EXPECT_EQ (p.getbassfreq(), 500.0f);
    EXPECT_EQ (p.getdcblockfreq(), 5.0f);
}

TEST (ProgenitorF, BackAtAHigherRateTheCornersReturnToTheirSettings)
{
    fv3::progenitor_f p;
    // Set before the low rate so that it is cut from 7000 to 4000 and then has to come back. That
    // works only if the reverb keeps the requested value apart from the limited one; storing the
    // limited value over it would leave 4000 at 48 kHz.
    p.settanklowpassfreq (7000.0f);
    prepare (p, 8000.0f);
    prepare (p, 48000.0f);
    EXPECT_EQ (p.getoutputlowpassfreq(), 10000.0f);
    EXPECT_EQ (p.gettanklowpassfreq(), 7000.0f);
    EXPECT_EQ (p.getinputlowpassfreq(), 20000.0f);
    EXPECT_EQ (p.getdelaymodrate(), 0.5f);
}

// A setter's value that sizing has to bring back into range.
struct clampcase
{
    std::string name;
    // Runs on a reverb that has not been sized yet, so an out-of-range value is already in place
    // when prepare does the sizing.
    std::function<void (fv3::progenitor_f&)> set;
    // Reads the value in effect after sizing, which may differ from the one passed to the setter.
    std::function<float (const fv3::progenitor_f&)> get;
    float expected;
};

void PrintTo (const clampcase& c, std::ostream* os)
{
    *os << c.name;
}

class SizingClamps : public ::testing::TestWithParam<clampcase>
{
};

// Compares exactly, since a limited setting should land on the limit itself and not merely near
// it.
TEST_P (SizingClamps, BringsTheSettingIntoRange)
{
    fv3::progenitor_f p;
    GetParam().set (p);
    prepare (p, 48000.0f);
    EXPECT_EQ (GetParam().get (p), GetParam().expected);
}

// The limits are not alike. Depths are held between 0 and 1, and a negative output bandwidth, comb
// delay or modulation rate becomes 0, but a bass bandwidth of zero or less becomes 1. The DC block
// corner stops at half the rate, 48000 / 2 = 24000.
INSTANTIATE_TEST_SUITE_P (
    ProgenitorF, SizingClamps,
    ::testing::Values (
        clampcase {"delayModDepthAboveOne", [] (auto& p)
                   { p.setdelaymoddepth (3.0f); },
                   [] (auto& p)
                   { return p.getdelaymoddepth(); },
                   1.0f},
        clampcase {"delayModDepthNegative", [] (auto& p)
                   { p.setdelaymoddepth (-0.5f); },
                   [] (auto& p)
                   { return p.getdelaymoddepth(); },
                   0.0f},
        clampcase {"combModDepthAboveOne", [] (auto& p)
                   { p.setcombmoddepth (2.0f); },
                   [] (auto& p)
                   { return p.getcombmoddepth(); },
                   1.0f},
        clampcase {"outputBandwidthNegative", [] (auto& p)
                   { p.setoutputlowpassbandwidth (-1.0f); },
                   [] (auto& p)
                   { return p.getoutputlowpassbandwidth(); },
                   0.0f},
        clampcase {"bassBandwidthZero", [] (auto& p)
                   { p.setbassbandwidth (0.0f); },
                   [] (auto& p)
                   { return p.getbassbandwidth(); },
                   1.0f},
        clampcase {"bassBandwidthNegative", [] (auto& p)
                   { p.setbassbandwidth (-2.0f); },
                   [] (auto& p)
                   { return p.getbassbandwidth(); },
                   1.0f},
        clampcase {"combDelayNegative", [] (auto& p)
                   { p.setcombdelay (-5.0f); },
                   [] (auto& p)
                   { return p.getcombdelay(); },
                   0.0f},
        clampcase {"dcBlockAboveNyquist", [] (auto& p)
                   { p.setdcblockfreq (30000.0f); },
                   [] (auto& p)
                   { return p.getdcblockfreq(); },
                   24000.0f},
        clampcase {"delayModRateNegative", [] (auto& p)
                   { p.setdelaymodrate (-1.0f); },
                   [] (auto& p)
                   { return p.getdelaymodrate(); },
                   0.0f}),
    [] (const auto& paramInfo)
    { return paramInfo.param.name; });

TEST (ProgenitorF, CombsFollowTheCombDelay)
{
    fv3::progenitor_f p;
    prepare (p, 48000.0f);
    EXPECT_EQ (p.getcombl().getsize(), 1061); // 22 ms x 48 = 1056 -> 1061
    EXPECT_EQ (p.getcombr().getsize(), 1061);

    // A negative delay counts as 0 ms, yet the combs keep a length of 1 and never become empty.
    // The rate change that follows makes the reverb size itself again with the new delay.
    p.setcombdelay (-5.0f);
    p.setSampleRate (44100.0f);
    EXPECT_EQ (p.getcombl().getsize(), 1);
    EXPECT_EQ (p.getcombr().getsize(), 1);
}

// The shortest path from an input to each output: the all-passes pass part of their input at
// once, so the first arrival is the sum of the plain delays on the way plus the output tap's
// age less one (tap k reads the sample written k - 1 samples before). At 48 kHz, factor 1:
// delay1L 2, delay2L 1483, delay1R 1, delay2R 2053; taps T3 879, T4 438, T9 1, T10 270.
TEST (ProgenitorF, FirstArrivalsFollowTheTapWiring)
{
    // One instance per input side, because the first impulse leaves the tank ringing and would
    // hide the first arrival of the second.
    fv3::progenitor_f fromLeft, fromRight;
    prepare (fromLeft, 48000.0f);
    prepare (fromRight, 48000.0f);

    // The 2500 samples have to reach past the latest arrival, 2323. Traced for the left input: 2 +
    // 1 - 1 = 2 on the left output and 2 + 1483 + 438 - 1 = 1922 on the right.
    const auto left = fv3test::wetimpulseresponse (fromLeft, true, 2500);
    EXPECT_EQ (fv3test::firstnonzero (left.L), 2u);    // delay1L, delay2L[T9]
    EXPECT_EQ (fv3test::firstnonzero (left.R), 1922u); // delay1L + delay2L, delay3L[T4]

    // For the right input, 1 + 879 - 1 = 879 on the right output and 1 + 2053 + 270 - 1 = 2323 on
    // the left.
    const auto right = fv3test::wetimpulseresponse (fromRight, false, 2500);
    EXPECT_EQ (fv3test::firstnonzero (right.R), 879u);  // delay1R, delay2R[T3]
    EXPECT_EQ (fv3test::firstnonzero (right.L), 2323u); // delay1R + delay2R, delay3R[T10]
}

TEST (ProgenitorF, ReplacesNonNormalInputsInTheCallersArrays)
{
    fv3::progenitor_f p;
    prepare (p, 48000.0f);
    // 1e-40 is subnormal for a float, whose smallest normal value is about 1.18e-38, so it has to
    // be replaced just like the NaN and the infinities.
    std::vector<float> L {0.5f, std::numeric_limits<float>::quiet_NaN(), 1e-40f, 0.25f};
    std::vector<float> R {std::numeric_limits<float>::infinity(), -0.5f, 0.0f, -std::numeric_limits<float>::infinity()};
    std::vector<float> outL (4), outR (4);

    p.processreplace (L.data(), R.data(), outL.data(), outR.data(), 4);

    // The input arrays are compared, not the outputs: processreplace writes the zeros back into
    // the caller's buffers. Normal values and plain zeros have to keep their place and value. A
    // NaN left behind would fail the comparison, since it equals nothing, itself included.
    EXPECT_EQ (L, (std::vector<float> {0.5f, 0.0f, 0.0f, 0.25f}));
    EXPECT_EQ (R, (std::vector<float> {0.0f, -0.5f, 0.0f, 0.0f}));
}

//==============================================================================
// Behaviour both late reverbs share: the second generation runs the same tank and output stage.
template <typename Reverb>
class LateReverb : public ::testing::Test
{
};

using lateReverbs = ::testing::Types<fv3::progenitor_f, fv3::progenitor2_f>;

class reverbnames
{
public:
    // Any type other than the first gets the second name, so a third reverb in the type list needs
    // a branch of its own here to be told apart in test names.
    template <typename T>
    static std::string GetName (int)
    {
        return std::is_same_v<T, fv3::progenitor_f> ? "progenitor" : "progenitor2";
    }
};

TYPED_TEST_SUITE (LateReverb, lateReverbs, reverbnames);

// No prepare on purpose: an unsized reverb has to accept a block and return the input bit for bit,
// which also pins the default dry gain at 1.
TYPED_TEST (LateReverb, BeforeSizingOnlyTheDryPasses)
{
    TypeParam reverb;
    const auto input = noiseburst (64, 64);
    const auto out = process (reverb, input);
    EXPECT_EQ (out.L, input.L);
    EXPECT_EQ (out.R, input.R);
}

TYPED_TEST (LateReverb, WithoutWetTheOutputIsTheDrySignal)
{
    TypeParam reverb;
    prepare (reverb, 48000.0f);
    reverb.setwetr (0.0f);
    const auto input = noiseburst (512, 512);
    const auto out = process (reverb, input);
    EXPECT_EQ (out.L, input.L);
    EXPECT_EQ (out.R, input.R);
}

TYPED_TEST (LateReverb, NonNormalInputsActAsSilenceAndLeaveTheStateClean)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    // A thousand times the smallest subnormal is about 1.4e-42, still far below the normal range.
    constexpr auto subnormal = std::numeric_limits<float>::denorm_min() * 1000.0f;

    auto clean = noiseburst (256, 768);
    auto dirty = clean;

    // The right channel takes each bad value 7 samples after the left, for example at 10 and 17,
    // so a bad sample always meets an ordinary one on the other side. The last position, 137, is
    // still inside the 256-sample burst.
    for (const auto& [index, value] : std::vector<std::pair<std::size_t, float>> {{10, nan}, {50, inf}, {90, -inf}, {130, subnormal}})
    {
        clean.L[index] = 0.0f;
        dirty.L[index] = value;
        clean.R[index + 7] = 0.0f;
        dirty.R[index + 7] = value;
    }

    TypeParam reference, reverb;
    prepare (reference, 48000.0f);
    prepare (reverb, 48000.0f);

    // the whole response, the tail after the bad samples included, is that of silence in their place
    const auto expected = process (reference, clean);
    const auto out = process (reverb, dirty);
    EXPECT_EQ (out.L, expected.L);
    EXPECT_EQ (out.R, expected.R);
    // Guards against an empty comparison: two silent tails would be equal as well.
    EXPECT_GT (energy (out, 256, 768), 0.0);
}

TYPED_TEST (LateReverb, OutputsAreNeverNonNormalEvenWhenTheSumOverflows)
{
    TypeParam reverb;
    prepare (reverb, 48000.0f);
    reverb.setdryr (2.0f); // twice the largest float overflows whatever the wet part holds
    constexpr auto largest = std::numeric_limits<float>::max();
    // The channels have opposite signs, so the dry sum overflows towards plus infinity on one side
    // and minus infinity on the other.
    stereo huge {std::vector<float> (256, largest), std::vector<float> (256, -largest)};

    const auto out = process (reverb, huge);

    for (std::size_t i = 0; i < out.L.size(); ++i)
    {
        for (const float y : {out.L[i], out.R[i]})
        {
            // Stricter than a finiteness check, because subnormal outputs are rejected too.
            const auto kind = std::fpclassify (y);
            ASSERT_TRUE (kind == FP_NORMAL || kind == FP_ZERO) << "sample " << i;
        }
    }

    // Runs on the same instance, so this shows that the huge input has left nothing behind that
    // turns later output into infinities or NaNs.
    EXPECT_TRUE (fv3test::allfinite (process (reverb, noiseburst (256, 256)).L));
}

TYPED_TEST (LateReverb, MuteBringsBackTheFreshState)
{
    TypeParam fresh, used;
    prepare (fresh, 48000.0f, 0.565f);
    prepare (used, 48000.0f, 0.565f);
    process (used, noiseburst (1500, 1500));
    // There is no new prepare after this, so the rate and the factor have to survive while
    // everything carried from sample to sample is reset. Anything left over would break the exact
    // comparison below.
    used.mute();

    const auto input = noiseburst (300, 1200);
    const auto expected = process (fresh, input);
    const auto out = process (used, input);
    EXPECT_EQ (out.L, expected.L);
    EXPECT_EQ (out.R, expected.R);
}

TYPED_TEST (LateReverb, ChunkSizeDoesNotMatter)
{
    TypeParam whole, chunked;
    prepare (whole, 44100.0f);
    prepare (chunked, 44100.0f);
    const auto input = noiseburst (400, 1000);

    const auto expected = process (whole, input, 1000);
    // 1000 is 27 x 37 + 1, so the last block holds a single sample. State has to carry over block
    // borders exactly, as no tolerance is allowed.
    const auto out = process (chunked, input, 37);
    EXPECT_EQ (out.L, expected.L);
    EXPECT_EQ (out.R, expected.R);
}

TYPED_TEST (LateReverb, PreDelayDelaysTheWetSignalOnly)
{
    TypeParam plain, delayed;
    prepare (plain, 48000.0f);
    prepare (delayed, 48000.0f);
    // With the dry part off in both, the output is the wet signal alone, and the pre-delay shows
    // up as a pure shift.
    plain.setdryr (0.0f);
    delayed.setdryr (0.0f);
    delayed.setPreDelay (10.0f); // 480 samples

    const auto input = noiseburst (200, 1480);
    const auto expected = process (plain, input);
    const auto out = process (delayed, input);

    for (std::size_t i = 0; i < 480; ++i)
        ASSERT_EQ (out.L[i], 0.0f) << i;

    // Adding 480 to the index, rather than taking it from the size, keeps the unsigned arithmetic
    // from wrapping. It leaves 1480 - 480 = 1000 samples to compare.
    for (std::size_t i = 0; i + 480 < out.L.size(); ++i)
    {
        ASSERT_EQ (out.L[i + 480], expected.L[i]) << i;
        ASSERT_EQ (out.R[i + 480], expected.R[i]) << i;
    }
}

TYPED_TEST (LateReverb, NegativeWidthSwapsTheWetChannels)
{
    TypeParam normal, swapped;
    prepare (normal, 48000.0f);
    prepare (swapped, 48000.0f);
    // The dry part has to be off, because only the wet channels trade places and an unswapped dry
    // signal would spoil the comparison.
    normal.setdryr (0.0f);
    swapped.setdryr (0.0f);
    swapped.setwidth (-1.0f);

    auto input = noiseburst (300, 600);
    // Assigning zeros keeps the length, so both channels still cover the same 600 samples.
    input.R.assign (input.R.size(), 0.0f); // left input only, so the channels differ

    const auto expected = process (normal, input);
    const auto out = process (swapped, input);
    EXPECT_EQ (out.L, expected.R);
    EXPECT_EQ (out.R, expected.L);
}

TYPED_TEST (LateReverb, ImpulseTailIsFiniteAndItsEnergyFalls)
{
    TypeParam reverb;
    prepare (reverb, 48000.0f);
    reverb.setdryr (0.0f);
    reverb.setdecaytime (1.0f);

    const auto out = process (reverb, fv3test::stereoimpulse (72000));
    ASSERT_TRUE (fv3test::allfinite (out.L) && fv3test::allfinite (out.R));

    // after the build-up, each 125 ms window holds less energy than the one before
    constexpr std::size_t window = 6000;
    // Starts with the third window, samples 12000 to 17999, and leaves the first two out as
    // build-up. The 72000 samples then give nine more windows, each compared with its direct
    // predecessor.
    double previous = energy (out, 2 * window, 3 * window);
    EXPECT_GT (previous, 0.0);

    for (std::size_t start = 3 * window; start + window <= out.L.size(); start += window)
    {
        const double current = energy (out, start, start + window);
        EXPECT_LT (current, previous) << "window at " << start;
        previous = current;
    }
}

TYPED_TEST (LateReverb, LongerDecayTimesGiveLongerTails)
{
    constexpr std::size_t half = 16000; // 0.5 s at 32 kHz
    double previousShare = 0.0;

    // The decay times have to stay in rising order, because each share is compared with the one
    // before. A new reverb per pass keeps one tail from leaking into the next.
    for (const float decay : {0.5f, 1.0f, 2.0f, 4.0f})
    {
        TypeParam reverb;
        prepare (reverb, 32000.0f);
        reverb.setdryr (0.0f);
        reverb.setdecaytime (decay);
        const auto out = process (reverb, fv3test::stereoimpulse (2 * half));

        // share of the energy arriving in the second half second
        const double share = energy (out, half, 2 * half) / energy (out, 0, 2 * half);
        EXPECT_GT (share, previousShare) << "decay " << decay;
        previousShare = share;
    }
}

TYPED_TEST (LateReverb, SurvivesExtremeRatesAndFactors)
{
    // Every rate is paired with every factor on a new instance, and only finiteness is asked for,
    // since no particular sound can be expected at such settings. The 256 samples after the burst
    // give an unstable tank some time to show itself.
    for (const float rate : fv3test::extremeRates)
    {
        for (const float factor : fv3test::extremeFactors)
        {
            TypeParam reverb;
            prepare (reverb, rate, factor);
            const auto out = process (reverb, noiseburst (128, 384));
            EXPECT_TRUE (fv3test::allfinite (out.L) && fv3test::allfinite (out.R)) << rate << " Hz, factor " << factor;
        }
    }
}

} // namespace
