#pragma once

#include "progenitor.hpp"

namespace fv3
{

/** Late reverb, second generation: the progenitor_f tank behind a ten-stage modulated all-pass
    cascade per channel, with fractal noise jittering the modulation and the all-pass feedbacks,
    cross diffusers that feed each channel's diffused input into the other channel, phase
    all-passes in the tank's bass path and twenty more output taps.

    reverbType 30 runs the plain progenitor_f network instead. */
class progenitor2_f : public progenitor_f
{
public:
    static constexpr long iAllpassLCo[10] {617, 535, 434, 347, 218, 162, 144, 122, 109, 74};
    static constexpr long iAllpassRCo[10] {603, 547, 416, 364, 236, 162, 140, 131, 111, 79};
    static constexpr int inputStages = 10;
    static constexpr int crossStages = 4;

    progenitor2_f();
    ~progenitor2_f() override;

    void setFsFactors() override;
    void mute() override;
    void clearsignal() override;
    void visitstate (statevisitor& visitor) const override;
    void keeptime (long frames) noexcept override;
    void processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples) override;

    /** The delay modulation's rate and the cross mix, given for each frame while they glide. */
    struct glide
    {
        const float* rates;
        const float* crossMixes;
    };

    /** processreplace with frame i run as after setdelaymodrate (rates[i]) and
        setcrossmix (crossMixes[i]), as one call per frame would run it. */
    void processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples, const glide& perFrame);

    /** keeptime with frame i run as the gliding processreplace runs it. */
    void keeptime (long frames, const glide& perFrame) noexcept;

    /** Every input all-pass gets the feedback -value. */
    void setidiffusion1 (float value);
    float getidiffusion1() const noexcept { return inputDiffusion; }
    void setnoisemodmix (float value) noexcept { noiseModMix = value; }
    float getnoisemodmix() const noexcept { return noiseModMix; }
    void setnoisefeedbackdepth (float value) noexcept { noiseFeedbackDepth = value; }
    float getnoisefeedbackdepth() const noexcept { return noiseFeedbackDepth; }
    void setcrossdiffusion (float value);
    float getcrossdiffusion() const noexcept { return crossDiffusion; }
    void setcrossmix (float value) noexcept { crossMix = value; }
    float getcrossmix() const noexcept { return crossMix; }
    void setphaseallpass (float hz, float octaves);
    float getphasefreq() const noexcept { return phaseFreq; }
    float getphasebandwidth() const noexcept { return phaseBandwidth; }

    // read-only views of the network, for inspection
    const allpassm_f& getinputallpassl (int k) const noexcept { return inputAllpassL[k]; }
    const allpassm_f& getinputallpassr (int k) const noexcept { return inputAllpassR[k]; }
    const allpass_f& getcrossdiffuserl (int k) const noexcept { return crossDiffuserL[k]; }
    const allpass_f& getcrossdiffuserr (int k) const noexcept { return crossDiffuserR[k]; }
    const fractalnoise_f& getnoise() const noexcept { return noise; }
    /** Seeds the noise (1 by default) and restarts it. */
    void setnoiseseed (unsigned int seed) noexcept { noise.setseed (seed); }

protected:
    // output taps U1 .. U20, as indices into `moreTaps` (U3 is part of the set but read nowhere)
    enum moretapindex
    {
        U1,
        U2,
        U3,
        U4,
        U5,
        U6,
        U7,
        U8,
        U9,
        U10,
        U11,
        U12,
        U13,
        U14,
        U15,
        U16,
        U17,
        U18,
        U19,
        U20,
        moreTapCount
    };

    float inputDiffusion = 0.78f;
    float noiseModMix = 0.09f;
    float noiseFeedbackDepth = 0.06f;
    float crossDiffusion = 0.78f;
    float crossMix = 0.4f;
    float phaseFreq = 150.0f;
    float phaseBandwidth = 4.0f;
    float noiseRoughness = 0.5f;
    long noiseLength = 32768;

    allpassm_f inputAllpassL[inputStages], inputAllpassR[inputStages];
    allpass_f crossDiffuserL[crossStages], crossDiffuserR[crossStages];
    biquad_f phaseAllpassL, phaseAllpassR;
    fractalnoise_f noise;

    long moreTaps[moreTapCount] = {};

private:
    /** The input section's signals for a block of frames: everything before the tank, worked
        out stage by stage over the whole block. */
    struct inputblock
    {
        static constexpr long frames = 128;

        float dryL[frames], dryR[frames];           // the input, flushed
        float diffusedL[frames], diffusedR[frames]; // through the DC blockers and the input all-passes
        float crossL[frames], crossR[frames];       // and on through the cross diffusers
        float inL[frames], inR[frames];             // what enters the tank
        float mixL[frames], mixR[frames];           // what the output taps give
        float o[frames], n[frames];                 // smoothed modulation, feedback offset
        float feedbacks[2 * inputStages][frames]; // of the stages taken together
        allpassm_f::modulatedread ahead[frames], behind[frames], ownReads[4][frames];
        bool aheadInReach, behindInReach;
    };

    void updatephaseallpass() noexcept;

    /** The phase all-passes, the input all-passes and the cross diffusers, cleared. */
    void clearinputsection() noexcept;

    /** keeptime for the sized network; with `perFrame`, gliding. */
    void keepmodulationtime (long frames, const glide* perFrame) noexcept;

    static constexpr int outputTapCount = 31;

    /** The tank over frames piece .. piece + length - 1 of the block (length at most
        tankreach()), its output taps read into `tapRows` for each frame. */
    void runtank (long piece, long length) noexcept;

    /** The whole network over the input; with `perFrame`, gliding. */
    void processblocks (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples, const glide* perFrame);

    /** processblocks in the build of every instruction set. */
    void runblocks (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples, const glide* perFrame) noexcept;

    /** Fills `block` for `frames` (1 .. inputblock::frames) frames of input; with `perFrame`
        (already at these frames), each frame takes its own rate and cross mix. */
    void runinput (const float* inputL, const float* inputR, long frames, const glide* perFrame) noexcept;

    /** Whether every input all-pass has the depth scale `depth`. */
    bool inputsharedepth (float depth) const noexcept;

    /** The input all-passes over the block's frames, side by side in sets: every one of depth
        `depth`, every read in reach. */
    void runinputlanes (float depth, long frames) noexcept;

    /** runinputlanes for the stages first .. first + stages - 1 of each side. */
    template <std::size_t stages>
    void runinputlanes (int first, float depth, long frames) noexcept;

    /** The input all-passes over the block's frames, four at a time, for any depths and reads. */
    void runinputgroups (float depth, long frames) noexcept;

    /** What one input all-pass reads with over the block, and whether those reads stay in reach. */
    struct stageplan
    {
        const allpassm_f::modulatedread* reads;
        bool inReach;
    };

    /** Fills `feedbacks` (base -/+ n) for the block's frames and picks the reads (at -/+ o); an
        all-pass of a depth of its own gets its reads worked out in `ownReads`. */
    stageplan planinputstage (const allpassm_f& allpass, float* feedbacks, allpassm_f::modulatedread* ownReads,
                              bool offsetDown, bool modulationDown, float depth, long frames) noexcept;

    inputblock block {};
    float tapRows[outputTapCount][inputblock::frames] {};
};

} // namespace fv3
