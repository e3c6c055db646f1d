#pragma once

#include "delay.hpp"
#include "filters.hpp"
#include "revbase.hpp"
#include "tapline.hpp"

#include <memory>

namespace fv3
{

/** Early reflections: each input channel feeds a tapped line read back through a reflection
    table (delays in seconds scaled by rate x size factor, gains); the two tap sums are
    cross-mixed through short delays and all-pass biquads, band-limited and added to the dry
    signal. Every rate or size change reloads the table and restarts from silence. */
class earlyref_f : public revbase_f
{
public:
    earlyref_f();
    ~earlyref_f() override;

    void setFsFactors() override;
    void mute() override;
    void clearsignal() override;
    void visitstate (statevisitor& visitor) const override;
    void processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples) override;

    /** Installs a reflection table (delays in seconds) scaled by getTotalFactorFs(), sizes the tap
        lines to the longest delay of each side plus 10 samples and mutes. Ignored unless both
        counts are at least 1. On allocation failure prints "earlyref::loadReflection() bad_alloc",
        rethrows and keeps the previous table. */
    void loadReflection (const float* delayL, const float* gainL, const float* delayR, const float* gainR, long countL, long countR);

    /** The table that setFsFactors loads (0, 1, 2 or 11 .. 22; other numbers load 0). */
    void setPresetNumber (long number) noexcept { presetNumber = number; }
    long getPresetNumber() const noexcept { return presetNumber; }

protected:
    tapline_f tapLineL;
    tapline_f tapLineR;
    delay_f crossDelayLR;
    delay_f crossDelayRL;
    biquad_f crossAllpassL;
    biquad_f outputAllpassL;
    biquad_f crossAllpassR;
    biquad_f outputAllpassR;
    onepole_f outputLowpassL;
    onepole_f outputLowpassR;
    onepole_f outputHighpassL;
    onepole_f outputHighpassR;
    long presetNumber = 0;
    long tapCountL = 0;
    long tapCountR = 0;
    long crossDelaySamples = 0;
    float crossAllpassFreq = 750.0f;
    float crossAllpassBandwidth = 4.0f;
    float outputAllpassFreq = 150.0f;
    float outputAllpassBandwidth = 4.0f;
    float lowpassFreq = 20000.0f;
    float highpassFreq = 4.0f;
    std::unique_ptr<float[]> tapGainL;
    std::unique_ptr<float[]> tapGainR;
    std::unique_ptr<float[]> tapDelayL;
    std::unique_ptr<float[]> tapDelayR;
    std::unique_ptr<long[]> tapOffsetL; // the delays as the reads take them: whole samples back
    std::unique_ptr<long[]> tapOffsetR;

private:
    void sizecrossdelays();

    /** processreplace in the build of every instruction set. */
    void runblocks (const float* inputL, const float* inputR, float* outputL, float* outputR, long numsamples) noexcept;

    void sumtaps (const tapline_f& line, const float* gains, const long* offsets, long count, float* sums, long frames) noexcept;

    /** The output filters over a block's frames (at most a tap line's block): from the block's
        sums and cross signals into its wet signals, left and right side by side. */
    void filterblock (long frames) noexcept;

    /** A block's signals, stage by stage. */
    struct stages
    {
        float sumL[tapline_f::maxblock], sumR[tapline_f::maxblock];   // the taps, then through the wet delays
        float dryL[tapline_f::maxblock], dryR[tapline_f::maxblock];   // the input through the dry delays, where they delay
        float fromL[tapline_f::maxblock], fromR[tapline_f::maxblock]; // into the cross path, through its delays
        float wetL[tapline_f::maxblock], wetR[tapline_f::maxblock];   // out of the filters
    };

    stages block {};
    void designallpasses() noexcept;
};

} // namespace fv3
