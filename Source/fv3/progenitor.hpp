#pragma once

#include "allpass.hpp"
#include "comb.hpp"
#include "delay.hpp"
#include "filters.hpp"
#include "revbase.hpp"

namespace fv3
{

/** Late reverb: a figure-of-eight tank of two cross-coupled halves. Each half runs a damping
    low-pass, two modulated all-passes, a two-stage and a three-stage nested all-pass and four
    delays; the last delay of each half feeds the other half, scaled by tankGain and with a bass
    path added. Fixed taps read the delays into an output comb and a biquad low-pass per channel.

    Lengths are base lengths in samples at 34125 Hz, scaled by rate x size factor / 34125.
    Nothing but the two output combs is sized until the first setSampleRate or setRSFactor. */
class progenitor_f : public revbase_f
{
public:
    /** One half of the tank, in signal order. */
    struct tankhalf
    {
        onepole_f lowpass;
        biquad_f bass;
        allpassm_f modAP1;
        delay_f delay1;
        allpassm_f modAP2;
        delay_f delay2;
        allpass2_f nestAP2;
        delay_f delay3;
        allpass3_f nestAP3;
        delay_f delay4;
    };

    progenitor_f();
    ~progenitor_f() override;

    void setFsFactors() override;
    void mute() override;
    void clearsignal() override;
    void visitstate (statevisitor& visitor) const override;
    void keeptime (long frames) noexcept override;
    void processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples) override;

    /** tankGain = base^(rsFactor / decayTime); the all-pass decays likewise from their factors,
        with decayTime x decayTimeScale. The loop gain per second then stays put when the size
        factor stretches the tank. */
    void resetdecay();

    void setdecaytime (float seconds);
    float getdecaytime() const noexcept { return decayTime; }
    void settankgainbase (float value);
    float gettankgainbase() const noexcept { return tankGainBase; }
    void setdcblockfreq (float hz);
    float getdcblockfreq() const noexcept { return dcBlockFreq; }
    void setinputlowpassfreq (float hz);
    float getinputlowpassfreq() const noexcept { return inputLowpassFreq; }
    void settanklowpassfreq (float hz);
    float gettanklowpassfreq() const noexcept { return tankLowpassFreq; }
    void setbassfreq (float hz);
    float getbassfreq() const noexcept { return bassFreq; }
    void setoutputlowpassfreq (float hz);
    float getoutputlowpassfreq() const noexcept { return outputLowpassFreq; }
    void setoutputlowpassbandwidth (float octaves);
    float getoutputlowpassbandwidth() const noexcept { return outputLowpassBandwidth; }
    void setdecayfactora (float value);
    float getdecayfactora() const noexcept { return decayFactorA; }
    void setdecayfactorb (float value);
    float getdecayfactorb() const noexcept { return decayFactorB; }
    void setdecayfactorc (float value);
    float getdecayfactorc() const noexcept { return decayFactorC; }
    void setdecaytimescale (float value);
    float getdecaytimescale() const noexcept { return decayTimeScale; }
    void settankdiffusion1 (float value);
    float gettankdiffusion1() const noexcept { return tankDiffusion1; }
    void settankdiffusion2 (float value);
    float gettankdiffusion2() const noexcept { return tankDiffusion2; }
    void settankdiffusion3 (float value);
    float gettankdiffusion3() const noexcept { return tankDiffusion3; }
    void settankdiffusion4 (float value);
    float gettankdiffusion4() const noexcept { return tankDiffusion4; }
    void setdelaymodrate (float hz);
    float getdelaymodrate() const noexcept { return delayModRate; }
    void setdelaymodsmoothing (float hz);
    float getdelaymodsmoothing() const noexcept { return delayModSmoothing; }
    void setdelaymoddepth (float value) noexcept { delayModDepth = value; }
    float getdelaymoddepth() const noexcept { return delayModDepth; }
    void setcombmodrate (float hz);
    float getcombmodrate() const noexcept { return combModRate; }
    void setcombdelay (float ms);
    float getcombdelay() const noexcept { return combDelay; }
    void setcombmodsmoothing (float hz);
    float getcombmodsmoothing() const noexcept { return combModSmoothing; }
    void setcombmoddepth (float value) noexcept { combModDepth = value; }
    float getcombmoddepth() const noexcept { return combModDepth; }
    void setbassbandwidth (float octaves);
    float getbassbandwidth() const noexcept { return bassBandwidth; }
    void setbassgain (float value) noexcept { bassGain = value; }
    float getbassgain() const noexcept { return bassGain; }

    float gettankgain() const noexcept { return tankGain; }

    // read-only views of the network, for inspection
    const tankhalf& gettankl() const noexcept { return tankL; }
    const tankhalf& gettankr() const noexcept { return tankR; }
    const comb_f& getcombl() const noexcept { return combL; }
    const comb_f& getcombr() const noexcept { return combR; }

protected:
    // output taps T1 .. T11, as indices into `taps`
    enum tapindex
    {
        T1,
        T2,
        T3,
        T4,
        T5,
        T6,
        T7,
        T8,
        T9,
        T10,
        T11,
        tapCount
    };

    /** Every tank element is sized together by setFsFactors; until then there is no tank. */
    bool issized() const noexcept { return tankL.delay4.getsize() > 0; }

    /** One step of the tank. o is the smoothed delay modulation, n an offset added to and
        subtracted from the modulated all-passes' feedback, and prefilterL / prefilterR (may be
        null) filter the signal entering the bass path. */
    void tankstep (float inL, float inR, float o, float n, biquad_f* prefilterL, biquad_f* prefilterR) noexcept;

    /** The most frames tankblock takes: a block (128), and no more than the shortest line of the
        tank that is tapped or that feeds the right half. */
    long tankreach() const noexcept;

    /** tankstep for `count` frames (1 .. tankreach()), frame j with the inputs inL[j] and inR[j],
        the modulation o[j] and the offset n[j]. Each tap of `blockTaps` (placed just before the
        block) is read for every frame, after it, into its row of `tapValues`. */
    void tankblock (const float* inL, const float* inR, const float* o, const float* n, long count, biquad_f* prefilterL,
                    biquad_f* prefilterR, const ringtap* blockTaps, float* const* tapValues, int blockTapCount) noexcept;

    /** Where a tap of a half's last delay reads, for tankblock's taps. */
    ringtap delay4tapat (const tankhalf& half, long k) const noexcept;

    /** Comb stage, output biquads, wet pre-delay and the stereo mix, for one sample. */
    void outputstage (float mixL, float mixR, float dryL, float dryR, float& outL, float& outR) noexcept;

    /** outputstage for `count` frames (at most tankscratch::frames). */
    void outputblock (const float* mixL, const float* mixR, const float* dryL, const float* dryR, float* outL, float* outR, long count) noexcept;

    /** tankblock and outputblock in the build of every instruction set. */
    void runtankblock (const float* inL, const float* inR, const float* o, const float* n, long count, biquad_f* prefilterL,
                       biquad_f* prefilterR, const ringtap* blockTaps, float* const* tapValues, int blockTapCount) noexcept;
    void runoutputblock (const float* mixL, const float* mixR, const float* dryL, const float* dryR, float* outL, float* outR, long count) noexcept;

    /** Dry signal only, for an object whose tank is not sized yet. */
    void processdry (const float* inputL, const float* inputR, float* outputL, float* outputR, long numsamples) noexcept;

    float decayTime = 2.0f;
    float tankGainBase = 0.237f;
    float dcBlockFreq = 5.0f;
    float inputLowpassFreq = 20000.0f;
    float tankLowpassFreq = 9000.0f;
    float bassFreq = 500.0f;
    float outputLowpassFreq = 10000.0f;
    float outputLowpassBandwidth = 2.0f;
    float decayFactorA = 0.938f;
    float decayFactorB = 0.844f;
    float decayFactorC = 0.906f;
    float decayTimeScale = 1.0f;
    float tankDiffusion1 = 0.375f;
    float tankDiffusion2 = 0.312f;
    float tankDiffusion3 = 0.406f;
    float tankDiffusion4 = 0.25f;
    float delayModRate = 0.5f;
    float delayModSmoothing = 20.0f;
    float delayModDepth = 0.5f;
    float combModRate = 2.4f;
    float combDelay = 22.0f;
    float combModSmoothing = 12.0f;
    float combModDepth = 0.3f;
    float bassBandwidth = 2.0f;
    float bassGain = 0.1f;
    float tankGain = 0.0f;

    /** The corners and rates as last set, before the current rate's limit: a rate change limits
        these again, so a spell at a low rate does not dull the reverb for good. */
    struct requestedfrequencies
    {
        float dcBlock = 5.0f, inputLowpass = 20000.0f, tankLowpass = 9000.0f, bass = 500.0f,
              outputLowpass = 10000.0f, delayModRate = 0.5f, delayModSmoothing = 20.0f,
              combModRate = 2.4f, combModSmoothing = 12.0f;
    };
    requestedfrequencies requested;

    dcblock_f dcBlockL, dcBlockR;
    onepole_f inputLowpassL, inputLowpassR;
    tankhalf tankL, tankR;
    comb_f combL, combR;
    biquad_f outputLowpassL, outputLowpassR;

    quadosc_f delayModOscillator, combModOscillator;
    onepole_f delayModSmoother, combModSmoother;

    long taps[tapCount] = {};

private:
    /** tankblock's signals and per-frame settings. */
    struct tankscratch
    {
        static constexpr long frames = 128;

        float fed[frames], x[frames], feedbacks1[frames], feedbacks2[frames];
        float combMod[frames], wetL[frames], wetR[frames], delayedDryL[frames], delayedDryR[frames]; // outputblock's stages
        float delay4Input[2][frames]; // what each half's last delay took, for its taps
        allpassm_f::modulatedread ahead[frames], behind[frames], ownReads1[frames], ownReads2[frames];
        bool sharedDepth;
        bool aheadInReach, behindInReach; // with a shared depth
        long readAhead; // frames of the modulated all-passes read ahead of the halves, right then left
        float delayedAhead[4][allpassm_f::maxpass];
        allpass3_f::linearread nestedReads[frames];
    };

    /** One half of tankblock: `side` 0 for the left half, 1 for the right; fed from scratch.fed,
        and leaves what its last delay gives there. */
    void runtankhalf (tankhalf& half, int side, const float* input, const float* o, const float* n, long count, biquad_f* prefilter) noexcept;

    void updateoutputlowpass() noexcept;
    void updatebass() noexcept;
    void updatetankdiffusion() noexcept;

    tankscratch scratch {};
};

} // namespace fv3
