/*
 * Runs a stereo reverb as a loop of two tank halves, each a chain of filters, all-passes and
 * delays fed by the other half's last delay. Setters store a value and derive coefficients from
 * it; setFsFactors resizes the lines for the rate and room size, then derives the coefficients
 * again. processreplace goes frame by frame: input filters, tankstep, a mix of taps out of the
 * tank, then outputstage. tankblock does the tank's work for many frames at once, element by
 * element, and tankreach tells how many it may take. The block methods share one scratch area, so
 * two of them must not run at the same time on one object.
 */
#include "progenitor.hpp"
#include "portablemath.hpp"

#include <algorithm>
#include <cmath>

namespace fv3
{

namespace
{
constexpr float referenceRate = 34125.0f; // base lengths are in samples at this rate

// modulated all-pass excursion, scaled by the rate alone (not the size factor)
constexpr long modAPModulation = 32;

// base lengths of one tank half
struct halflengths
{
    long modAP1, modAP2;
    long nestAP2Inner, nestAP2Outer;
    // The modulation here is scaled together with the lengths around it, unlike modAPModulation,
    // which follows the rate alone.
    long nestAP3Inner, nestAP3Modulation, nestAP3Middle, nestAP3Outer;
    long delays[4];
};

// The four plain delays add up to 2 + 1055 + 344 + 1572 = 2973 samples, about 87 ms at the
// reference rate. The right half's add up to 1977, about 58 ms, nearly all of it before its
// 16-sample last delay.
constexpr halflengths leftLengths {239, 392, 1944, 612, 1212, 121, 816, 1264, {2, 1055, 344, 1572}};
constexpr halflengths rightLengths {205, 329, 2032, 368, 1452, 5, 688, 1340, {1, 1460, 500, 16}};

// T1 .. T11, not rounded to primes
constexpr long tapLengths[] {276, 468, 625, 312, 8, 24, 36, 40, 1, 192, 1572};

/** base^(1 / t), as 10^(log10 (base) / t); t = 0 gives 0 for a base below 1. */
float decaygain (float base, float t)
{
    // With base 0.237 and t = 2, log10 gives about -0.625, half of that is -0.313, and the result
    // is about 0.487, the square root of 0.237. For a base below 1, a longer t brings the gain
    // closer to 1.
    return std::pow (10.0f, portablelog10 (base) / t);
}
} // namespace

progenitor_f::progenitor_f()
{
    // The setters below each derive their own coefficients as they go, so those that share a
    // filter or the decay gains work them out several times; the last call leaves the final
    // values.
    resetdecay();

    setdcblockfreq (5.0f);
    settankdiffusion1 (0.375f);
    settankdiffusion2 (0.312f);
    settankdiffusion3 (0.406f);
    settankdiffusion4 (0.25f);

    setinputlowpassfreq (20000.0f);
    settanklowpassfreq (9000.0f);
    setoutputlowpassfreq (std::min (10000.0f, getTotalSampleRate() / 2.5f));
    setoutputlowpassbandwidth (2.0f);

    setdelaymodrate (0.5f);
    setdelaymodsmoothing (20.0f);
    setdelaymoddepth (0.5f);
    setcombdelay (22.0f);
    setcombmodrate (2.4f);
    setcombmodsmoothing (12.0f);
    setcombmoddepth (0.3f);

    settankgainbase (0.237f);
    setdecayfactora (0.938f);
    setdecayfactorb (0.844f);
    setdecayfactorc (0.906f);
    setdecaytimescale (1.0f);

    setbassfreq (500.0f);
    setbassbandwidth (2.0f);
    setbassgain (0.1f);
}

progenitor_f::~progenitor_f() = default;

//==============================================================================
void progenitor_f::setFsFactors()
{
    revbase_f::setFsFactors();

    // F follows the rate and the room size and scales the lengths; Fm follows the rate alone. At a
    // total rate of 48000, Fm is about 1.407, so the excursion of 32 becomes about 45 samples
    // whatever the room size.
    const float F = getTotalFactorFs() / referenceRate;
    const float Fm = getTotalSampleRate() / referenceRate;
    const long modulation = p_ (modAPModulation, Fm);

    struct sizing
    {
        // A reference, so the const bindings in the loops below still resize the tank halves
        // themselves and not copies.
        tankhalf& half;
        const halflengths& base;
    };
    const sizing halves[] {{tankL, leftLengths}, {tankR, rightLengths}};

    for (const auto& [half, base] : halves)
    {
        half.modAP1.setsize (p_ (base.modAP1, F), modulation);
        half.modAP2.setsize (p_ (base.modAP2, F), modulation);
    }

    for (const auto& [half, base] : halves)
        half.nestAP2.setsize (p_ (base.nestAP2Inner, F), p_ (base.nestAP2Outer, F));

    for (const auto& [half, base] : halves)
        half.nestAP3.setsize (p_ (base.nestAP3Inner, F), p_ (base.nestAP3Modulation, F),
                              p_ (base.nestAP3Middle, F), p_ (base.nestAP3Outer, F));

    // The tank's lines keep the largest room's storage, so that resizing within it allocates nothing.
    const auto sizeline = [] (delay_f& line, long n)
    {
        line.reserve (n);
        line.setsize (n);
    };

    for (const auto& [half, base] : halves)
    {
        sizeline (half.delay1, p_ (base.delays[0], F));
        sizeline (half.delay2, p_ (base.delays[1], F));
        sizeline (half.delay3, p_ (base.delays[2], F));
        sizeline (half.delay4, p_ (base.delays[3], F));
    }

    // The taps scale by the same F as the lines they read, which keeps them inside those lines.
    // The closest case is the last tap: 1572 samples, the whole base length of the left half's
    // last delay.
    for (int k = 0; k < tapCount; ++k)
        taps[k] = f_ (tapLengths[k], F);

    // The gains depend on getRSFactor, so they are worked out again along with the lengths.
    resetdecay();

    // The frequencies are set again from the values asked for, not from the limited ones. A limit
    // that applied at a low rate is thus lifted when the rate goes up.
    setdcblockfreq (requested.dcBlock);
    updatetankdiffusion();
    setinputlowpassfreq (requested.inputLowpass);
    settanklowpassfreq (requested.tankLowpass);

    setoutputlowpassfreq (requested.outputLowpass);
    // setoutputlowpassfreq has just designed the filters with the bandwidth as it stood, so
    // raising a negative bandwidth to 0 needs the second update that follows.
    outputLowpassBandwidth = std::max (outputLowpassBandwidth, 0.0f);
    updateoutputlowpass();

    setdelaymodrate (requested.delayModRate);
    setdelaymodsmoothing (requested.delayModSmoothing);
    // The depths go into no coefficient: they multiply the oscillator's output at each frame, so
    // limiting them here takes effect without any further update.
    delayModDepth = std::clamp (delayModDepth, 0.0f, 1.0f);

    // The comb's length is set in milliseconds, so it must be converted to samples again at the
    // new rate.
    setcombdelay (std::max (combDelay, 0.0f));
    setcombmodrate (requested.combModRate);
    setcombmodsmoothing (requested.combModSmoothing);
    combModDepth = std::clamp (combModDepth, 0.0f, 1.0f);

    setbassfreq (requested.bass);

    if (bassBandwidth <= 0.0f)
        bassBandwidth = 1.0f;

    // setbassfreq above used the bandwidth before it was checked; this designs the bass filters
    // again with the corrected one.
    updatebass();
}

void progenitor_f::mute()
{
    // The qualified name calls this class's own clearsignal, even when the object is of a derived
    // class with its own version. The oscillators and their smoothers are then reset on top, which
    // clearsignal alone does not do.
    progenitor_f::clearsignal();

    delayModOscillator.mute();
    combModOscillator.mute();
    delayModSmoother.mute();
    combModSmoother.mute();
}

// Empties the filters, lines and combs but leaves the modulation oscillators and smoothers of this
// class where they are, so the modulation carries on from its current phase. Use mute to restart
// that too. An element added to the signal path belongs here and in visitstate.
void progenitor_f::clearsignal()
{
    revbase_f::clearsignal();

    dcBlockL.mute();
    dcBlockR.mute();
    inputLowpassL.mute();
    inputLowpassR.mute();

    for (auto* half : {&tankL, &tankR})
    {
        half->lowpass.mute();
        half->bass.mute();
        half->modAP1.mute();
        half->delay1.mute();
        half->modAP2.mute();
        half->delay2.mute();
        half->nestAP2.mute();
        half->delay3.mute();
        half->nestAP3.mute();
        half->delay4.mute();
    }

    combL.mute();
    combR.mute();
    outputLowpassL.mute();
    outputLowpassR.mute();
}

// Visits the same elements as clearsignal, in the same order, after the base class's. The
// modulation oscillators and smoothers are not visited here.
void progenitor_f::visitstate (statevisitor& visitor) const
{
    revbase_f::visitstate (visitor);

    dcBlockL.visitstate (visitor);
    dcBlockR.visitstate (visitor);
    inputLowpassL.visitstate (visitor);
    inputLowpassR.visitstate (visitor);

    for (const auto* half : {&tankL, &tankR})
    {
        half->lowpass.visitstate (visitor);
        half->bass.visitstate (visitor);
        half->modAP1.visitstate (visitor);
        half->delay1.visitstate (visitor);
        half->modAP2.visitstate (visitor);
        half->delay2.visitstate (visitor);
        half->nestAP2.visitstate (visitor);
        half->delay3.visitstate (visitor);
        half->nestAP3.visitstate (visitor);
        half->delay4.visitstate (visitor);
    }

    combL.visitstate (visitor);
    combR.visitstate (visitor);
    outputLowpassL.visitstate (visitor);
    outputLowpassR.visitstate (visitor);
}

// Advances the modulation by `frames` without running any audio, so that after a skipped stretch
// it stands where processing would have left it. The smoothers are fed just as in the audio paths,
// with the clamp and the depth, because their state depends on their input; the results are
// dropped.
void progenitor_f::keeptime (long frames) noexcept
{
    // as processreplace steps them: an unsized object passes the dry signal and steps nothing
    if (!issized())
        return;

    for (long i = 0; i < frames; ++i)
    {
        delayModSmoother.process (std::clamp (delayModOscillator.process(), -1.0f, 1.0f) * delayModDepth);
        combModSmoother.process (std::clamp (combModOscillator.process(), -1.0f, 1.0f) * combModDepth);
    }
}

// Turns the decay time into the gains round the loop. t1 sets the tank gain; t2, which also
// carries the time scale, sets the all-passes' decay. With a decay time of 2, a scale of 1 and a
// factor of 1, both are 2, and the default factor 0.938 becomes its square root, about 0.969. A
// larger getRSFactor shortens both times and so lowers gains whose base is below 1.
void progenitor_f::resetdecay()
{
    const float t1 = flush (decayTime / getRSFactor());
    const float t2 = flush (decayTime * decayTimeScale / getRSFactor());

    tankGain = decaygain (tankGainBase, t1);
    const float qA = decaygain (decayFactorA, t2);
    const float qB = decaygain (decayFactorB, t2);
    const float qC = decaygain (decayFactorC, t2);

    for (auto* half : {&tankL, &tankR})
    {
        half->modAP1.setdecay (qB);
        half->modAP2.setdecay (qC);
        half->nestAP2.setinnerdecay (qA);
        half->nestAP2.setouterdecay (qB);
        half->nestAP3.setinnerdecay (qA);
        half->nestAP3.setmiddledecay (qA);
        half->nestAP3.setouterdecay (qB);
    }
}

//==============================================================================
void progenitor_f::setdecaytime (float seconds)
{
    // Feeds both t1 and t2 in resetdecay, so the tank gain and the all-passes' decay change
    // together; setdecaytimescale moves the latter alone.
    decayTime = seconds;
    resetdecay();
}

void progenitor_f::settankgainbase (float value)
{
    tankGainBase = value;
    resetdecay();
}

void progenitor_f::setdecayfactora (float value)
{
    decayFactorA = value;
    resetdecay();
}

void progenitor_f::setdecayfactorb (float value)
{
    decayFactorB = value;
    resetdecay();
}

void progenitor_f::setdecayfactorc (float value)
{
    decayFactorC = value;
    resetdecay();
}

void progenitor_f::setdecaytimescale (float value)
{
    decayTimeScale = value;
    resetdecay();
}

void progenitor_f::setdcblockfreq (float hz)
{
    // The value asked for is kept apart from the limited one in use, so that setFsFactors can
    // apply it afresh at another rate. The other frequency setters work the same way.
    requested.dcBlock = hz;
    dcBlockFreq = limFs2 (hz);
    dcBlockL.setcutoff (dcBlockFreq, getTotalSampleRate());
    dcBlockR.setcutoff (dcBlockFreq, getTotalSampleRate());
}

void progenitor_f::setinputlowpassfreq (float hz)
{
    requested.inputLowpass = hz;
    inputLowpassFreq = limFs2 (hz);
    inputLowpassL.setlowpass (inputLowpassFreq, getTotalSampleRate());
    inputLowpassR.setlowpass (inputLowpassFreq, getTotalSampleRate());
}

void progenitor_f::settanklowpassfreq (float hz)
{
    requested.tankLowpass = hz;
    tankLowpassFreq = limFs2 (hz);
    tankL.lowpass.setlowpass (tankLowpassFreq, getTotalSampleRate());
    tankR.lowpass.setlowpass (tankLowpassFreq, getTotalSampleRate());
}

void progenitor_f::setbassfreq (float hz)
{
    requested.bass = hz;
    bassFreq = limFs2 (hz);
    updatebass();
}

void progenitor_f::setbassbandwidth (float octaves)
{
    bassBandwidth = octaves;
    updatebass();
}

// Both halves get the same design. The filter's output is scaled by bassGain and added to the
// signal entering the half, so this shapes an added bass share and not the main path.
void progenitor_f::updatebass() noexcept
{
    tankL.bass.setlowpass (bassFreq, bassBandwidth, getTotalSampleRate());
    tankR.bass.setlowpass (bassFreq, bassBandwidth, getTotalSampleRate());
}

void progenitor_f::setoutputlowpassfreq (float hz)
{
    // keeps the biquad's corner well below Nyquist, where its bandwidth form stays tame
    requested.outputLowpass = hz;
    // At a total rate of 22050 the cap is 22050 / 2.5 = 8820, so a request for 10000 is lowered to
    // that; at 48000 the cap is 19200 and the request passes.
    outputLowpassFreq = limFs2 (std::min (hz, getTotalSampleRate() / 2.5f));
    updateoutputlowpass();
}

void progenitor_f::setoutputlowpassbandwidth (float octaves)
{
    outputLowpassBandwidth = octaves;
    updateoutputlowpass();
}

void progenitor_f::updateoutputlowpass() noexcept
{
    outputLowpassL.setlowpass (outputLowpassFreq, outputLowpassBandwidth, getTotalSampleRate());
    outputLowpassR.setlowpass (outputLowpassFreq, outputLowpassBandwidth, getTotalSampleRate());
}

void progenitor_f::settankdiffusion1 (float value)
{
    tankDiffusion1 = value;
    updatetankdiffusion();
}

void progenitor_f::settankdiffusion2 (float value)
{
    tankDiffusion2 = value;
    updatetankdiffusion();
}

void progenitor_f::settankdiffusion3 (float value)
{
    tankDiffusion3 = value;
    updatetankdiffusion();
}

void progenitor_f::settankdiffusion4 (float value)
{
    tankDiffusion4 = value;
    updatetankdiffusion();
}

void progenitor_f::updatetankdiffusion() noexcept
{
    for (auto* half : {&tankL, &tankR})
    {
        // The base feedback is the resting value to which the per-frame offset is added, and the
        // plain feedback is the one in use. Both must be set: tankstep works out the feedback from
        // the base at each frame, so a change to the plain one alone would be lost.
        half->modAP1.setbasefeedback (tankDiffusion1);
        half->modAP1.setfeedback (tankDiffusion1);
        half->modAP2.setbasefeedback (tankDiffusion2);
        half->modAP2.setfeedback (tankDiffusion2);
        half->nestAP2.setouterfeedback (tankDiffusion3);
        half->nestAP2.setinnerfeedback (tankDiffusion4);
        half->nestAP3.setouterfeedback (tankDiffusion3);
        half->nestAP3.setmiddlefeedback (tankDiffusion4);
        half->nestAP3.setinnerfeedback (tankDiffusion4);
    }
}

void progenitor_f::setdelaymodrate (float hz)
{
    requested.delayModRate = hz;
    delayModRate = limFs2 (hz);
    delayModOscillator.setrate (delayModRate, getTotalSampleRate());
}

void progenitor_f::setdelaymodsmoothing (float hz)
{
    requested.delayModSmoothing = hz;
    delayModSmoothing = limFs2 (hz);
    delayModSmoother.setlowpass (delayModSmoothing, getTotalSampleRate());
}

void progenitor_f::setcombmodrate (float hz)
{
    requested.combModRate = hz;
    combModRate = limFs2 (hz);
    combModOscillator.setrate (combModRate, getTotalSampleRate());
}

void progenitor_f::setcombmodsmoothing (float hz)
{
    requested.combModSmoothing = hz;
    combModSmoothing = limFs2 (hz);
    combModSmoother.setlowpass (combModSmoothing, getTotalSampleRate());
}

void progenitor_f::setcombdelay (float ms)
{
    combDelay = ms;
    // Dividing the rate by 1000 gives samples per millisecond: 22 ms at 48000 is 22 * 48 = 1056
    // samples before p_ rounds. Both combs get the same length; they differ in the sign of their
    // modulation.
    const long length = p_ (combDelay, getTotalSampleRate() / 1000.0f);
    combL.setsize (length);
    combR.setsize (length);
}

//==============================================================================
void progenitor_f::tankstep (float inL, float inR, float o, float n, biquad_f* prefilterL, biquad_f* prefilterR) noexcept
{
    // each half is fed by the other half's last delay, read before either half overwrites it
    const float fromRight = tankR.delay4.peek();
    const float fromLeft = tankL.delay4.peek();

    // the four modulated all-passes share their depth: the reads for +o and -o are worked out once
    const float depth = tankL.modAP1.getmodulationdepth();
    // Both reads use the depth of the left half's first all-pass. This holds because setFsFactors
    // passes one modulation value to all four; an all-pass given a depth of its own would need its
    // own reads here.
    const allpassm_f::sharedread ahead (depth, o), behind (depth, -o);

    // the right half is the left one with the modulation and the feedback offset inverted
    const auto runhalf = [this] (tankhalf& half, float fed, float input, float offset, float modulation,
                                 const allpassm_f::sharedread& forward, const allpassm_f::sharedread& backward, biquad_f* prefilter)
    {
        // The prefilter touches the bass branch alone: `fed` itself goes on unfiltered, and
        // without a prefilter the bass filter takes `fed` directly. Were the bass filter to pass
        // 1.0 unchanged, a bassGain of 0.1 and a tankGain of 0.5 would give (1 + 0.1) * 0.5 = 0.55
        // before the input is added.
        const float bassInput = prefilter != nullptr ? prefilter->process (fed) : fed;
        float x = (fed + bassGain * half.bass.process (bassInput)) * tankGain + input;
        x = half.lowpass.process (x);

        // The offset is added to the base, not to the current feedback, or it would pile up from
        // frame to frame. With bases 0.375 and 0.312 and n = 0.01, the left half uses 0.385 and
        // 0.302, the right half 0.365 and 0.322.
        half.modAP1.setfeedback (half.modAP1.getbasefeedback() + offset);
        x = half.modAP1.process (x, forward);
        x = half.delay1.process (x);
        half.modAP2.setfeedback (half.modAP2.getbasefeedback() - offset);
        x = half.modAP2.process (x, backward);
        x = half.delay2.process (x);
        x = half.nestAP2.process (x);
        x = half.delay3.process (x);
        x = half.nestAP3._process (x, modulation);
        // The result is not used here: the other half picks it up through peek at the start of a
        // frame.
        half.delay4.process (x);
    };

    runhalf (tankL, fromRight, inL, n, o, ahead, behind, prefilterL);
    runhalf (tankR, fromLeft, inR, -n, -o, behind, ahead, prefilterR);
}

// The longest block that tankblock can take and still match frame-by-frame work. With F = 1 the
// shortest line counted is the left half's third delay, about 344 samples. The right half's last
// delay, 16 samples, is no limit: the left half runs second and takes its output for the whole
// block, and its taps read from a copy.
long progenitor_f::tankreach() const noexcept
{
    // the right half runs first, fed by the left half's last delay
    long reach = std::min (tankscratch::frames, tankL.delay4.getsize());

    // a tap is read from its line's buffer after the block, so no slot of it may be written twice
    for (const auto* half : {&tankL, &tankR})
        reach = std::min ({reach, half->delay2.getsize(), half->delay3.getsize(), half->nestAP2.getinnersize(),
                           half->nestAP2.getoutersize(), half->nestAP3.getinnersize(), half->nestAP3.getmiddlesize(),
                           half->nestAP3.getoutersize()});

    // A line of length 0 would bring the reach down to 0; at least 1 lets a loop that steps by
    // this value move forward.
    return std::max (1L, reach);
}

ringtap progenitor_f::delay4tapat (const tankhalf& half, long k) const noexcept
{
    // the last delay may be shorter than a block: its taps read what the block wrote from a copy
    auto tap = half.delay4.tapat (k);
    // Index 0 is the left half and 1 the right, as with `side` in runtankhalf, which fills these
    // copies. The tap points into scratch, so what it reads there lasts until the next block.
    tap.written = scratch.delay4Input[&half == &tankL ? 0 : 1];
    return tap;
}

// Does what `count` calls of tankstep would do, with one o and n per frame; count must not exceed
// tankreach(). For each of the blockTapCount taps, tapValues[t] receives its values over the
// block.
void progenitor_f::tankblock (const float* inL, const float* inR, const float* o, const float* n, long count, biquad_f* prefilterL,
                              biquad_f* prefilterR, const ringtap* blockTaps, float* const* tapValues, int blockTapCount) noexcept
{
    runbuiltfor (instructions, [&] { runtankblock (inL, inR, o, n, count, prefilterL, prefilterR, blockTaps, tapValues, blockTapCount); });
}

void progenitor_f::runtankblock (const float* inL, const float* inR, const float* o, const float* n, long count, biquad_f* prefilterL,
                                 biquad_f* prefilterR, const ringtap* blockTaps, float* const* tapValues, int blockTapCount) noexcept
{
    auto& b = scratch;

    // The block overwrites old slots in the lines, so what a tap needs from them is fetched before
    // the halves run. What the block itself writes is fetched by readafter at the end.
    for (int t = 0; t < blockTapCount; ++t)
        blockTaps[t].readbefore (tapValues[t], count);

    // the four modulated all-passes normally share their depth: the reads at +o and -o, and
    // whether they stay in reach, are then worked out once
    const float depth = tankL.modAP1.getmodulationdepth();
    // Compares each all-pass with the left half's first one. If any differs, the shared reads are
    // not filled in and runtankhalf works out its own.
    b.sharedDepth = true;
    for (const auto* half : {&tankL, &tankR})
        b.sharedDepth = b.sharedDepth && half->modAP1.getmodulationdepth() == depth && half->modAP2.getmodulationdepth() == depth;

    if (b.sharedDepth)
    {
        for (long j = 0; j < count; ++j)
        {
            b.ahead[j] = allpassm_f::readfor (depth, o[j]);
            b.behind[j] = allpassm_f::readfor (depth, -o[j]);
        }

        b.aheadInReach = tankL.modAP1.staysinreach (b.ahead, count);
        b.behindInReach = tankL.modAP1.staysinreach (b.behind, count);
    }

    // The modulated all-passes' first pass reads nothing the halves write before it, so the
    // four interpolators run it side by side here, rather than each half's two after the other
    // half: their recursions then wait once a frame instead of twice.
    b.readAhead = 0;
    if (b.sharedDepth && b.aheadInReach && b.behindInReach)
    {
        // The order here fixes the indices of delayedAhead: right first and second, then left
        // first and second. A set bit in the mask marks an all-pass that reads `behind`: bit 0 is
        // the right half's first, bit 3 the left half's second. Order, mask and the indices in
        // runtankhalf must change together.
        allpassm_f* const allpasses[] {&tankR.modAP1, &tankR.modAP2, &tankL.modAP1, &tankL.modAP2};
        b.readAhead = std::min (count, allpassm_f::passreach (allpasses));
        allpassm_f::readahead<0b1001> (allpasses, b.ahead, b.behind, b.delayedAhead, b.readAhead);
    }

    // The right half takes the block first, fed by what the left half's last delay gives before
    // the left half writes it; the left half is then fed by what the right half's last delay
    // gave. Every element takes the whole block before the next and sees its samples in order.
    tankL.delay4.peekblock (b.fed, count);
    // b.fed is the hand-over between the halves: peekblock fills it for the right half, which
    // replaces it with its own output for the left. With the order swapped, the block would be
    // bounded by the right half's short last delay.
    runtankhalf (tankR, 1, inR, o, n, count, prefilterR);
    runtankhalf (tankL, 0, inL, o, n, count, prefilterL);

    for (int t = 0; t < blockTapCount; ++t)
        blockTaps[t].readafter (tapValues[t], count);
}

// Takes the block through one half in place, in b.x, each element finishing all frames before the
// next starts. `side` is 0 for left and 1 for right and decides the signs of o and n. On entry
// b.fed holds the feed from the other half; on return it holds this half's output.
void progenitor_f::runtankhalf (tankhalf& half, int side, const float* input, const float* o, const float* n, long count, biquad_f* prefilter) noexcept
{
    auto& b = scratch;
    float* const x = b.x;

    // The right half is the left one with the modulation and the feedback offset inverted.
    // Copied out for the loop, the filters keep their states in registers.
    biquad_f phase = prefilter != nullptr ? *prefilter : biquad_f {};
    biquad_f bass = half.bass;
    onepole_f lowpass = half.lowpass;

    for (long j = 0; j < count; ++j)
    {
        const float fed = b.fed[j];
        const float bassInput = prefilter != nullptr ? phase.process (fed) : fed;
        // The same expression as in tankstep, in the same order of operations; the two must stay
        // alike for the block and single-frame paths to give the same result.
        x[j] = lowpass.process ((fed + bassGain * bass.process (bassInput)) * tankGain + input[j]);
    }

    if (prefilter != nullptr)
        *prefilter = phase;

    // The loop advanced copies, so the states must go back, or the next block would start from the
    // old ones. The prefilter goes back to the caller's object if there is one; without one,
    // `phase` was just an unused default.
    half.bass = bass;
    half.lowpass = lowpass;

    const float base1 = half.modAP1.getbasefeedback();
    const float base2 = half.modAP2.getbasefeedback();
    for (long j = 0; j < count; ++j)
    {
        const float offset = side == 0 ? n[j] : -n[j];
        b.feedbacks1[j] = base1 + offset;
        b.feedbacks2[j] = base2 - offset;
    }

    // the left half's first all-pass reads at +o, its second at -o; the right half's the other way
    const allpassm_f::modulatedread* reads1 = side == 0 ? b.ahead : b.behind;
    const allpassm_f::modulatedread* reads2 = side == 0 ? b.behind : b.ahead;
    bool inReach1 = side == 0 ? b.aheadInReach : b.behindInReach;
    bool inReach2 = side == 0 ? b.behindInReach : b.aheadInReach;

    if (! b.sharedDepth)
    {
        for (long j = 0; j < count; ++j)
        {
            const float modulation = side == 0 ? o[j] : -o[j];
            b.ownReads1[j] = allpassm_f::readfor (half.modAP1.getmodulationdepth(), modulation);
            b.ownReads2[j] = allpassm_f::readfor (half.modAP2.getmodulationdepth(), -modulation);
        }
        // From here on the code does not care where the reads came from; the reach is asked of
        // each all-pass for its own reads.
        reads1 = b.ownReads1;
        reads2 = b.ownReads2;
        inReach1 = half.modAP1.staysinreach (reads1, count);
        inReach2 = half.modAP2.staysinreach (reads2, count);
    }

    for (long j = 0; j < count; ++j)
        b.nestedReads[j] = half.nestAP3.readfor (side == 0 ? o[j] : -o[j]);

    // The two flags are aheadInReach and behindInReach in one order or the other, so this is the
    // condition under which runtankblock read ahead. Both halves therefore take this branch
    // exactly when it did. Frames already read ahead must be finished by writeahead, since the
    // interpolators have moved past them.
    if (b.sharedDepth && inReach1 && inReach2)
    {
        // The two all-passes read side by side, the first delay taking every pass between them.
        const auto afterWrite = [&half, x] (std::size_t k, long start, long frames)
        {
            // Both all-passes work on the same x. Once the first (k == 0) has written its frames,
            // the delay must take them before the second uses them as input; after the second
            // there is nothing to add.
            if (k == 0)
                half.delay1.processblock (x + start, frames);
        };

        // the frames read ahead (see runtankblock) first
        const long ready = b.readAhead;
        const float* const delayed1 = b.delayedAhead[side == 0 ? 2 : 0];
        const float* const delayed2 = b.delayedAhead[side == 0 ? 3 : 1];
        // Signal order again: first all-pass, delay, second all-pass, all in place over the first
        // `ready` frames. Any other order would hand the second one samples that the first has not
        // yet processed.
        half.modAP1.writeahead (x, b.feedbacks1, delayed1, ready);
        afterWrite (0, 0, ready);
        half.modAP2.writeahead (x, b.feedbacks2, delayed2, ready);

        float* const rest = x + ready;
        const long restCount = count - ready;
        const float* const feedbacks1 = b.feedbacks1 + ready;
        const float* const feedbacks2 = b.feedbacks2 + ready;
        // processlanes counts from the start of `rest`, while afterWrite counts from the start of
        // x. With 32 frames read ahead, its frame 0 is frame 32 of x.
        const auto restAfterWrite = [&] (std::size_t k, long start, long frames) { afterWrite (k, ready + start, frames); };

        // The mask is a template argument, hence two calls. As in runtankblock, a set bit marks
        // the all-pass that reads `behind`: the second in the left half, the first in the right.
        if (side == 0)
            allpassm_f::processlanes<0b10> ({&half.modAP1, &half.modAP2}, {rest, rest}, {feedbacks1, feedbacks2}, b.ahead + ready,
                                            b.behind + ready, restCount, restAfterWrite);
        else
            allpassm_f::processlanes<0b01> ({&half.modAP1, &half.modAP2}, {rest, rest}, {feedbacks1, feedbacks2}, b.ahead + ready,
                                            b.behind + ready, restCount, restAfterWrite);
    }
    else
    {
        // One after the other in signal order, each all-pass told whether its reads stay in reach.
        half.modAP1.processblock (x, b.feedbacks1, reads1, count, inReach1);
        half.delay1.processblock (x, count);
        half.modAP2.processblock (x, b.feedbacks2, reads2, count, inReach2);
    }
    half.delay2.processblock (x, count);
    half.nestAP2.processblock (x, count);
    half.delay3.processblock (x, count);
    half.nestAP3.processblock (x, b.nestedReads, count, half.nestAP3.staysinreach (b.nestedReads, count));

    // Copied before the delay replaces x with its output, for the taps of delay4tapat: a delay of
    // some 16 samples overwrites its own slots many times in a longer block.
    std::copy (x, x + count, b.delay4Input[side]);
    half.delay4.processblock (x, count);

    // what the right half's last delay gave feeds the left half
    std::copy (x, x + count, b.fed);
}

// A block of one frame, so that single frames and blocks go through the same code.
void progenitor_f::outputstage (float mixL, float mixR, float dryL, float dryR, float& outL, float& outR) noexcept
{
    outputblock (&mixL, &mixR, &dryL, &dryR, &outL, &outR, 1);
}

void progenitor_f::outputblock (const float* mixL, const float* mixR, const float* dryL, const float* dryR, float* outL, float* outR, long count) noexcept
{
    runbuiltfor (instructions, [&] { runoutputblock (mixL, mixR, dryL, dryR, outL, outR, count); });
}

void progenitor_f::runoutputblock (const float* mixL, const float* mixR, const float* dryL, const float* dryR, float* outL, float* outR,
                                   long count) noexcept
{
    // Stage by stage over the block: the comb modulation, the combs, the output filters, the
    // delays, then the mix. Each still sees its frames in order; the filters and the modulation
    // keep their states in locals for their loops.
    auto& b = scratch;

    auto oscillator = combModOscillator;
    auto smoother = combModSmoother;
    for (long j = 0; j < count; ++j)
        b.combMod[j] = smoother.process (std::clamp (oscillator.process(), -1.0f, 1.0f) * combModDepth);
    // The loop above ran on copies; without this the modulation would repeat the same stretch in
    // each block.
    combModOscillator = oscillator;
    combModSmoother = smoother;

    // the right comb takes the modulation inverted
    combL.processblock_ff (mixL, b.combMod, 1.0f, b.wetL, count);
    combR.processblock_ff (mixR, b.combMod, -1.0f, b.wetR, count);

    auto lowpassL = outputLowpassL, lowpassR = outputLowpassR;
    for (long j = 0; j < count; ++j)
    {
        b.wetL[j] = lowpassL.process (b.wetL[j]);
        b.wetR[j] = lowpassR.process (b.wetR[j]);
    }
    outputLowpassL = lowpassL;
    outputLowpassR = lowpassR;

    wetDelayL.processblock (b.wetL, count);
    wetDelayR.processblock (b.wetR, count);

    // The mix reads through the pointer that processcopy returns, so it does not assume that the
    // delayed signal lies in the scratch buffer.
    const float* const delayedDryL = dryDelayL.processcopy (dryL, b.delayedDryL, count);
    const float* const delayedDryR = dryDelayR.processcopy (dryR, b.delayedDryR, count);

    const float dry = dryLinear, direct = wetDirect, cross = wetCross;
    for (long j = 0; j < count; ++j)
    {
        // Each output takes its own side's wet signal by `direct` and the other side's by `cross`.
        // With 0.75 and 0.25, a wet signal of 1 on the left alone gives 0.75 left and 0.25 right,
        // plus the dry parts.
        outL[j] = delayedDryL[j] * dry + direct * b.wetL[j] + cross * b.wetR[j];
        outR[j] = delayedDryR[j] * dry + direct * b.wetR[j] + cross * b.wetL[j];
    }

    flushblock (outL, count);
    flushblock (outR, count);
}

// The output while the object has no size: the dry signal with its delay and gain and no reverb. A
// dry delay of size 0 is skipped. Unlike the sized path, it leaves the input buffers as they were.
void progenitor_f::processdry (const float* inputL, const float* inputR, float* outputL, float* outputR, long numsamples) noexcept
{
    for (long i = 0; i < numsamples; ++i)
    {
        float dryL = flush (inputL[i]);
        float dryR = flush (inputR[i]);

        if (dryDelayL.getsize() > 0)
            dryL = dryDelayL.process (dryL);

        if (dryDelayR.getsize() > 0)
            dryR = dryDelayR.process (dryR);

        outputL[i] = flush (dryL * dryLinear);
        outputR[i] = flush (dryR * dryLinear);
    }
}

void progenitor_f::processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples)
{
    if (!issized())
    {
        processdry (inputL, inputR, outputL, outputR, numsamples);
        return;
    }

    for (long i = 0; i < numsamples; ++i)
    {
        // a NaN, infinity or subnormal would otherwise stay in the filters' state for good
        inputL[i] = flush (inputL[i]);
        // The flushed samples are written back, so the caller's input buffers are changed.
        // outputstage later reads the dry signal from them.
        inputR[i] = flush (inputR[i]);

        const float inL = inputLowpassL.process (dcBlockL.process (inputL[i]));
        const float inR = inputLowpassR.process (dcBlockR.process (inputR[i]));

        // keeptime repeats this step without audio; a change to the clamp, the depth or the order
        // belongs in both.
        const float o = delayModSmoother.process (std::clamp (delayModOscillator.process(), -1.0f, 1.0f) * delayModDepth);

        // With a feedback offset of 0 the modulated all-passes stay at their base feedback, and
        // without prefilters the bass branch takes the feed directly.
        tankstep (inL, inR, o, 0.0f, nullptr, nullptr);

        // Read after tankstep, so the taps see this frame's writes. The constants are doubles: the
        // sum is formed in double and rounded once to float, and float constants could change the
        // last bits. With 0.5 from delay2, 0.2 and 0.1 from the two delay3 taps and 0.4 from
        // delay4, the mix is 0.469 + 0.0438 + 0.05 = 0.5628.
        const auto mixL = static_cast<float> (0.938 * tankL.delay2.tap (taps[T9]) + 0.438 * (tankL.delay3.tap (taps[T8]) - tankR.delay3.tap (taps[T10])) + 0.125 * tankL.delay4.tap (taps[T11]));
        const auto mixR = static_cast<float> (0.938 * tankR.delay2.tap (taps[T3]) + 0.438 * (tankR.delay3.tap (taps[T2]) - tankL.delay3.tap (taps[T4])) + 0.125 * tankR.delay4.tap (taps[T5]));

        outputstage (mixL, mixR, inputL[i], inputR[i], outputL[i], outputR[i]);
    }
}

} // namespace fv3
