#include "engine_test_support.hpp"
#include "late_reverb_support.hpp"

#include <fv3/progenitor.hpp>
#include <fv3/progenitor2.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using fv3test::energy;
using fv3test::prepare;
using fv3test::process;
using fv3test::stereo;

namespace
{

stereo noiseburst (std::size_t burst, std::size_t total)
{
    return fv3test::noiseburst (burst, total, 5);
}

bool samesignal (const stereo& a, const stereo& b)
{
    return a.L == b.L && a.R == b.R;
}

//==============================================================================
TEST (Progenitor2F, ReverbType30RunsTheFirstGenerationNetwork)
{
    fv3::progenitor_f first;
    fv3::progenitor2_f second;
    second.setReverbType (30);
    prepare (first, 48000.0f, 0.565f);
    prepare (second, 48000.0f, 0.565f);

    const auto input = noiseburst (500, 3000);
    const auto expected = process (first, input);
    EXPECT_TRUE (samesignal (process (second, input), expected));

    fv3::progenitor2_f own;
    prepare (own, 48000.0f, 0.565f);
    EXPECT_FALSE (samesignal (process (own, input), expected));
}

// The input cascade and the cross diffusers pass part of their input at once, so an impulse on
// either input reaches both tank halves at once; the first arrivals are then delay1L + T9 - 1
// on the left and delay1R + T3 - 1 on the right (48 kHz, factor 1: 2 + 0 and 1 + 878; tap k
// reads the sample written k - 1 samples before).
TEST (Progenitor2F, FirstArrivalsFollowTheTapWiring)
{
    for (const bool left : {true, false})
    {
        fv3::progenitor2_f p;
        prepare (p, 48000.0f);
        const auto out = fv3test::wetimpulseresponse (p, left, 1000);
        EXPECT_EQ (fv3test::firstnonzero (out.L), 2u) << left;
        EXPECT_EQ (fv3test::firstnonzero (out.R), 879u) << left;
    }
}

TEST (Progenitor2F, InputAllpassLengthsScaleWithTheFactorAndModulationWithTheRate)
{
    fv3::progenitor2_f p;
    prepare (p, 44100.0f);

    const auto& first = p.getinputallpassl (0);
    EXPECT_EQ (first.getmodulationsize(), 13);                    // 10 x 44100 / 34125 = 12.9 -> 13
    EXPECT_EQ (first.getsize() - first.getmodulationsize(), 797); // 617 x 1.2923 = 797.3 -> 797

    // lengths of L0 .. L9 and R0 .. R9 at 48 kHz, factor 1
    const long left[] {877, 757, 613, 491, 307, 227, 211, 173, 157, 107};
    const long right[] {853, 769, 587, 521, 331, 227, 197, 191, 157, 113};
    prepare (p, 48000.0f, 1.0f);

    for (int k = 0; k < fv3::progenitor2_f::inputStages; ++k)
    {
        for (const auto& [allpass, expected] : {std::pair {&p.getinputallpassl (k), left[k]}, std::pair {&p.getinputallpassr (k), right[k]}})
        {
            EXPECT_EQ (allpass->getmodulationsize(), 17) << k;
            EXPECT_EQ (allpass->getsize() - allpass->getmodulationsize(), expected) << k;
        }
    }
}

TEST (Progenitor2F, CrossDiffuserLengthsScaleWithTheFactor)
{
    fv3::progenitor2_f p;
    prepare (p, 48000.0f);
    const long left[] {607, 479, 373, 251};
    const long right[] {631, 457, 347, 269};

    for (int k = 0; k < fv3::progenitor2_f::crossStages; ++k)
    {
        EXPECT_EQ (p.getcrossdiffuserl (k).getsize(), left[k]) << k;
        EXPECT_EQ (p.getcrossdiffuserr (k).getsize(), right[k]) << k;
    }
}

TEST (Progenitor2F, InputDiffusionIsTheNegatedFeedbackOfEveryInputAllpass)
{
    fv3::progenitor2_f p;
    p.setidiffusion1 (0.5f);
    prepare (p, 48000.0f); // sizing keeps the setting

    for (int k = 0; k < fv3::progenitor2_f::inputStages; ++k)
    {
        for (const auto* allpass : {&p.getinputallpassl (k), &p.getinputallpassr (k)})
        {
            EXPECT_EQ (allpass->getfeedback(), -0.5f) << k;
            EXPECT_EQ (allpass->getbasefeedback(), -0.5f) << k;
            EXPECT_EQ (allpass->getdecay(), 1.0f) << k;
        }
    }

    EXPECT_EQ (p.getidiffusion1(), 0.5f);
}

TEST (Progenitor2F, CrossDiffusionIsTheFeedbackOfEveryCrossDiffuser)
{
    fv3::progenitor2_f p;
    EXPECT_EQ (p.getcrossdiffuserl (0).getfeedback(), 0.78f);

    p.setcrossdiffusion (0.3f);
    prepare (p, 48000.0f);

    for (int k = 0; k < fv3::progenitor2_f::crossStages; ++k)
    {
        EXPECT_EQ (p.getcrossdiffuserl (k).getfeedback(), 0.3f) << k;
        EXPECT_EQ (p.getcrossdiffuserr (k).getfeedback(), 0.3f) << k;
    }
}

TEST (Progenitor2F, WithoutCrossMixTheCrossDiffusersDoNotReachTheTank)
{
    // with the cross path shut, the diffusers' own feedback can make no difference
    const auto input = noiseburst (400, 1600);

    auto run = [&] (float crossMix, float crossDiffusion)
    {
        fv3::progenitor2_f p;
        prepare (p, 48000.0f);
        p.setcrossmix (crossMix);
        p.setcrossdiffusion (crossDiffusion);
        return process (p, input);
    };

    EXPECT_TRUE (samesignal (run (0.0f, 0.78f), run (0.0f, 0.1f)));
    EXPECT_FALSE (samesignal (run (0.4f, 0.78f), run (0.4f, 0.1f)));
}

TEST (Progenitor2F, MuteRestartsTheNoiseSoTwoRunsAreIdentical)
{
    // No seeding of anything outside the reverb: its noise is its own, and mute restarts it.
    fv3::progenitor2_f p;
    prepare (p, 48000.0f);
    const auto input = noiseburst (2000, 40000);
    const auto first = process (p, input);
    p.mute();
    EXPECT_TRUE (samesignal (process (p, input), first));

    fv3::progenitor2_f other;
    prepare (other, 48000.0f);
    std::srand (12345); // what the rest of the process does with rand() does not matter
    EXPECT_TRUE (samesignal (process (other, input), first));
}

TEST (Progenitor2F, NoiseReachesTheOutputOnlyThroughItsTwoDepths)
{
    const auto input = noiseburst (400, 1600);

    auto run = [&] (float modMix, float feedbackDepth, unsigned seed)
    {
        fv3::progenitor2_f p;
        p.setnoiseseed (seed);
        prepare (p, 48000.0f);
        p.setnoisemodmix (modMix);
        p.setnoisefeedbackdepth (feedbackDepth);
        return process (p, input);
    };

    EXPECT_TRUE (samesignal (run (0.0f, 0.0f, 1), run (0.0f, 0.0f, 2)));
    EXPECT_FALSE (samesignal (run (0.09f, 0.0f, 1), run (0.09f, 0.0f, 2)));
    EXPECT_FALSE (samesignal (run (0.0f, 0.06f, 1), run (0.0f, 0.06f, 2)));
}

TEST (Progenitor2F, LeavesTheCallersInputUntouched)
{
    fv3::progenitor2_f p;
    prepare (p, 48000.0f);
    std::vector<float> L {0.5f, std::numeric_limits<float>::quiet_NaN(), 1e-40f};
    std::vector<float> R {std::numeric_limits<float>::infinity(), -0.5f, 0.0f};
    const auto originalR = R;
    std::vector<float> outL (3), outR (3);

    p.processreplace (L.data(), R.data(), outL.data(), outR.data(), 3);

    EXPECT_EQ (L[0], 0.5f);
    EXPECT_TRUE (std::isnan (L[1]));
    EXPECT_EQ (L[2], 1e-40f);
    EXPECT_EQ (R, originalR);
}

} // namespace

TEST (Progenitor2F, ReservingALargerRoomChangesNothingInTheSound)
{
    // One reverb sized for the largest room first, one sized directly: the same output, also
    // across a room-size change in the middle of the signal.
    fv3::progenitor2_f reserved, direct;
    prepare (reserved, 48000.0f, 0.6f);
    reserved.reserveRSFactor (0.95f);
    reserved.mute();
    prepare (direct, 48000.0f, 0.6f);

    const auto input = noiseburst (3000, 6000);
    const stereo first { { input.L.begin(), input.L.begin() + 3000 }, { input.R.begin(), input.R.begin() + 3000 } };
    const stereo second { { input.L.begin() + 3000, input.L.end() }, { input.R.begin() + 3000, input.R.end() } };

    EXPECT_TRUE (samesignal (process (reserved, first), process (direct, first)));
    for (auto factor : { 0.9f, 0.3f })
    {
        reserved.setRSFactor (factor);
        direct.setRSFactor (factor);
        EXPECT_TRUE (samesignal (process (reserved, second), process (direct, second))) << factor;
    }
}

TEST (Progenitor2F, DegenerateFilterFrequenciesNeverBuildAnUnstableFilter)
{
    // The phase all-pass and the tank's bass filter at 0 Hz, below it, near and at Nyquist and
    // beyond: fed three seconds of noise, the reverb stays finite and near its usual level.
    constexpr float fs = 48000.0f;
    const float frequencies[] { 0.0f, -20.0f, 1e-3f, fs / 2.0f - 1e-3f, fs / 2.0f, fs, 1e9f,
                                std::numeric_limits<float>::quiet_NaN() };
    const auto input = fv3test::noiseburst (144000, 144000, 3);

    const auto peakOf = [] (const stereo& s)
    {
        float peak = 0.0f;
        for (const auto* channel : { &s.L, &s.R })
            for (float x : *channel)
                peak = std::isfinite (x) ? std::max (peak, std::abs (x)) : std::numeric_limits<float>::infinity();
        return peak;
    };

    fv3::progenitor2_f reference;
    prepare (reference, fs);
    const float usual = peakOf (process (reference, input));

    for (const float hz : frequencies)
    {
        for (const bool bass : { false, true })
        {
            SCOPED_TRACE ((bass ? "bass filter at " : "phase all-pass at ") + std::to_string (hz));
            fv3::progenitor2_f p;
            prepare (p, fs);
            if (bass)
                p.setbassfreq (hz);
            else
                p.setphaseallpass (hz, 4.0f);

            EXPECT_LT (peakOf (process (p, input)), 4.0f * usual);
        }
    }
}

namespace
{
/** Counts what a reverb shows of its state, and the largest magnitude in it. */
struct statecount final : fv3::statevisitor
{
    void visit (const float* samples, long count, long) noexcept override
    {
        for (long i = 0; i < count; ++i)
            largest = std::max (largest, std::abs (samples[i]));
        total += count;
    }

    long total = 0;
    float largest = 0.0f;
};

template <typename Reverb>
statecount stateof (const Reverb& reverb)
{
    statecount count;
    reverb.visitstate (count);
    return count;
}
} // namespace

// Once clearsignal has silenced a tail, keeptime stands for processing silence: what follows
// sounds the same to the bit, with the modulation settled or gliding. A sample clearsignal
// left would move on in one object and stay put in the other.
TEST (Progenitor2F, AfterClearSignalKeepTimeStandsForSilence)
{
    for (const bool glide : {false, true})
    {
        for (const unsigned type : {0u, 30u})
        {
            fv3::progenitor2_f ran, kept;
            for (auto* p : {&ran, &kept})
            {
                p->setReverbType (type);
                prepare (*p, 48000.0f, 0.6f);
                process (*p, noiseburst (5000, 7000));
                p->clearsignal();
            }

            constexpr long frames = 40000; // past the end of the first noise table
            std::vector<float> rates, mixes;
            for (long i = 0; i < frames; ++i)
            {
                rates.push_back (0.2f + 1.0e-5f * static_cast<float> (i));
                mixes.push_back (0.9f - 1.0e-5f * static_cast<float> (i));
            }
            const fv3::progenitor2_f::glide perFrame {rates.data(), mixes.data()};

            auto silence = fv3test::noiseburst (0, frames, 1);
            stereo out {std::vector<float> (frames), std::vector<float> (frames)};
            if (glide)
            {
                ran.processreplace (silence.L.data(), silence.R.data(), out.L.data(), out.R.data(), frames, perFrame);
                kept.keeptime (frames, perFrame);
            }
            else
            {
                process (ran, silence);
                kept.keeptime (frames);
            }

            EXPECT_EQ (stateof (ran).largest, 0.0f);
            EXPECT_EQ (stateof (kept).largest, 0.0f);
            const auto input = noiseburst (3000, 20000);
            EXPECT_TRUE (samesignal (process (ran, input), process (kept, input))) << "glide " << glide << ", type " << type;
        }
    }
}

// Every sample a tail can be held in is shown: what clearsignal clears.
TEST (Progenitor2F, VisitStateShowsEverySampleATailCanBeHeldIn)
{
    fv3::progenitor2_f p;
    prepare (p, 48000.0f, 0.6f);
    EXPECT_EQ (stateof (p).largest, 0.0f);
    const auto sizeMuted = stateof (p).total;
    EXPECT_GT (sizeMuted, 20000);

    process (p, noiseburst (3000, 6000));
    EXPECT_GT (stateof (p).largest, 0.0f);
    EXPECT_EQ (stateof (p).total, sizeMuted);

    p.clearsignal();
    EXPECT_EQ (stateof (p).largest, 0.0f);
}
