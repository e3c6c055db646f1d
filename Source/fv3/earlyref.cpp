#include "earlyref.hpp"

#include "earlyref_presets.hpp"
#include "filterpairs.hpp"

#include <algorithm>
#include <cstdio>
#include <new>

namespace fv3
{

earlyref_f::earlyref_f()
{
    setdryr (0.8f);
    setwetr (0.5f);
    setwidth (0.2f);
    sizecrossdelays();

    crossAllpassFreq = 750.0f;
    crossAllpassBandwidth = 4.0f;
    outputAllpassFreq = 150.0f;
    outputAllpassBandwidth = 4.0f;
    designallpasses();

    presetNumber = 0;
    const auto* table = findreflection (0);
    loadReflection (table->delayL, table->gainL, table->delayR, table->gainR, table->countL, table->countR);

    // Designed once, at the construction-time rate: they are not redesigned on rate changes,
    // so their corners move with the actual rate (20000 Hz becomes 18375 Hz at 44100 Hz).
    const float fs = getSampleRate();
    lowpassFreq = std::min (fs / 2.0f, 20000.0f);
    highpassFreq = std::min (fs / 2.0f, 4.0f);
    outputLowpassL.setlowpass (lowpassFreq, fs);
    outputLowpassR.setlowpass (lowpassFreq, fs);
    outputHighpassL.sethighpass (highpassFreq, fs);
    outputHighpassR.sethighpass (highpassFreq, fs);

    mute();
}

earlyref_f::~earlyref_f() = default;

void earlyref_f::sizecrossdelays()
{
    crossDelaySamples = static_cast<long> (getSampleRate() * 0.2f / 1000.0f); // 0.2 ms
    // Reserved, so that sizing them again (each time the room size changes) allocates nothing.
    crossDelayLR.reserve (crossDelaySamples);
    crossDelayRL.reserve (crossDelaySamples);
    crossDelayLR.setsize (crossDelaySamples);
    crossDelayRL.setsize (crossDelaySamples);
}

void earlyref_f::designallpasses() noexcept
{
    const float fs = getSampleRate();
    crossAllpassL.setallpass (crossAllpassFreq, crossAllpassBandwidth, fs);
    crossAllpassR.setallpass (crossAllpassFreq, crossAllpassBandwidth, fs);
    outputAllpassL.setallpass (outputAllpassFreq, outputAllpassBandwidth, fs);
    outputAllpassR.setallpass (outputAllpassFreq, outputAllpassBandwidth, fs);
}

void earlyref_f::setFsFactors()
{
    revbase_f::setFsFactors();
    sizecrossdelays();
    designallpasses();

    const auto* table = findreflection (presetNumber);

    if (table == nullptr)
    {
        presetNumber = 0;
        table = findreflection (0);
    }

    loadReflection (table->delayL, table->gainL, table->delayR, table->gainR, table->countL, table->countR);
}

void earlyref_f::loadReflection (const float* delayL, const float* gainL, const float* delayR, const float* gainR, long countL, long countR)
{
    if (countL < 1 || countR < 1)
        return;

    // A table of the same lengths (the same reflections at a new room size) is rewritten in
    // place, so that resizing the room allocates nothing.
    const bool sameLengths = tapGainL != nullptr && countL == tapCountL && countR == tapCountR;
    std::unique_ptr<float[]> newGainL, newGainR, newDelayL, newDelayR;
    std::unique_ptr<long[]> newOffsetL, newOffsetR;

    if (! sameLengths)
    {
        try
        {
            newGainL = newbuffer (countL);
            newGainR = newbuffer (countR);
            newDelayL = newbuffer (countL);
            newDelayR = newbuffer (countR);
            newOffsetL = std::make_unique<long[]> (static_cast<std::size_t> (countL));
            newOffsetR = std::make_unique<long[]> (static_cast<std::size_t> (countR));
        }
        catch (const std::bad_alloc&)
        {
            std::fprintf (stderr, "earlyref::loadReflection() bad_alloc\n");
            throw;
        }
    }

    // delays in samples, not rounded: the tap reads truncate them
    const float scale = getTotalFactorFs();
    float longestL = 0.0f, longestR = 0.0f;

    for (long k = 0; k < countL; ++k)
        longestL = std::max (longestL, scale * delayL[k]);

    for (long k = 0; k < countR; ++k)
        longestR = std::max (longestR, scale * delayR[k]);

    // the lines are sized before the new table is installed, so a failure here leaves the
    // old table with lines at least as long as it needs
    tapLineL.setsize (static_cast<long> (longestL) + 10);
    tapLineR.setsize (static_cast<long> (longestR) + 10);

    if (! sameLengths)
    {
        tapGainL = std::move (newGainL);
        tapGainR = std::move (newGainR);
        tapDelayL = std::move (newDelayL);
        tapDelayR = std::move (newDelayR);
        tapOffsetL = std::move (newOffsetL);
        tapOffsetR = std::move (newOffsetR);
        tapCountL = countL;
        tapCountR = countR;
    }

    for (long k = 0; k < countL; ++k)
    {
        tapGainL.get()[k] = gainL[k];
        tapDelayL.get()[k] = scale * delayL[k];
        tapOffsetL.get()[k] = wrapindex (static_cast<long> (tapDelayL.get()[k]), tapLineL.getsize());
    }

    for (long k = 0; k < countR; ++k)
    {
        tapGainR.get()[k] = gainR[k];
        tapDelayR.get()[k] = scale * delayR[k];
        tapOffsetR.get()[k] = wrapindex (static_cast<long> (tapDelayR.get()[k]), tapLineR.getsize());
    }

    mute();
}

void earlyref_f::mute()
{
    revbase_f::mute();
    tapLineL.mute();
    tapLineR.mute();
    crossDelayLR.mute();
    crossDelayRL.mute();
    crossAllpassL.mute();
    outputAllpassL.mute();
    crossAllpassR.mute();
    outputAllpassR.mute();
    outputLowpassL.mute();
    outputLowpassR.mute();
    outputHighpassL.mute();
    outputHighpassR.mute();
}

// nothing here keeps time: mute clears signals only
void earlyref_f::clearsignal() { earlyref_f::mute(); }

void earlyref_f::visitstate (statevisitor& visitor) const
{
    revbase_f::visitstate (visitor);
    tapLineL.visitstate (visitor);
    tapLineR.visitstate (visitor);
    crossDelayLR.visitstate (visitor);
    crossDelayRL.visitstate (visitor);
    for (const auto* filter : {&crossAllpassL, &outputAllpassL, &crossAllpassR, &outputAllpassR})
        filter->visitstate (visitor);
    for (const auto* filter : {&outputLowpassL, &outputLowpassR, &outputHighpassL, &outputHighpassR})
        filter->visitstate (visitor);
}

void earlyref_f::sumtaps (const tapline_f& line, const float* gains, const long* offsets, long count, float* sums, long frames) noexcept
{
    // Each frame adds its taps in table order, as it would alone; the frames are independent of
    // one another, so taps are added to the whole block at once, four in a row while the sums
    // stay in registers.
    std::fill (sums, sums + frames, 0.0f);

    long k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const float g0 = gains[k], g1 = gains[k + 1], g2 = gains[k + 2], g3 = gains[k + 3];
        const float* const d0 = line.window (offsets[k]);
        const float* const d1 = line.window (offsets[k + 1]);
        const float* const d2 = line.window (offsets[k + 2]);
        const float* const d3 = line.window (offsets[k + 3]);

        for (long j = 0; j < frames; ++j)
            sums[j] = (((sums[j] + g0 * d0[j]) + g1 * d1[j]) + g2 * d2[j]) + g3 * d3[j];
    }

    for (; k < count; ++k)
    {
        const float gain = gains[k];
        const float* const delayed = line.window (offsets[k]);

        for (long j = 0; j < frames; ++j)
            sums[j] += gain * delayed[j];
    }
}

void earlyref_f::processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples)
{
    if (numsamples < 1 || tapCountL == 0 || tapCountR == 0)
        return;

    runbuiltfor (instructions, [&] { runblocks (inputL, inputR, outputL, outputR, numsamples); });
}

void earlyref_f::runblocks (const float* inputL, const float* inputR, float* outputL, float* outputR, long numsamples) noexcept
{
    for (long start = 0; start < numsamples; start += tapline_f::maxblock)
    {
        const long frames = std::min (tapline_f::maxblock, numsamples - start);
        auto& b = block;

        tapLineL.write (inputL + start, frames);
        tapLineR.write (inputR + start, frames);
        sumtaps (tapLineL, tapGainL.get(), tapOffsetL.get(), tapCountL, b.sumL, frames);
        sumtaps (tapLineR, tapGainR.get(), tapOffsetR.get(), tapCountR, b.sumR, frames);

        // The delays, stage by stage over the block; every one sees its frames in order. The
        // output, which may be written over the input, is written last, each frame after its
        // own input was read.
        const float* const dryL = dryDelayL.processcopy (inputL + start, b.dryL, frames);
        const float* const dryR = dryDelayR.processcopy (inputR + start, b.dryR, frames);
        wetDelayL.processblock (b.sumL, frames);
        wetDelayR.processblock (b.sumR, frames);

        // each side hears its own taps directly and the other input and taps through the cross path
        for (long j = 0; j < frames; ++j)
        {
            b.fromL[j] = inputL[start + j] + b.sumL[j];
            b.fromR[j] = inputR[start + j] + b.sumR[j];
        }

        crossDelayLR.processblock (b.fromL, frames);
        crossDelayRL.processblock (b.fromR, frames);

        filterblock (frames);

        for (long j = 0; j < frames; ++j)
        {
            outputL[start + j] = dryL[j] * dryLinear + b.wetL[j];
            outputR[start + j] = dryR[j] * dryLinear + b.wetR[j];
        }
    }
}

void earlyref_f::filterblock (long frames) noexcept
{
    // Left and right side by side, flush checked once for the block: where a value on the way is
    // not a normal number or zero, the block runs again one side at a time with it.
    auto& b = block;
    biquadpair cross (crossAllpassL, crossAllpassR), allpass (outputAllpassL, outputAllpassR);
    onepolepair highpass (outputHighpassL, outputHighpassR), lowpass (outputLowpassL, outputLowpassR);
    const lanes::floats direct {wetDirect, wetDirect, 0.0f, 0.0f}, crossed {wetCross, wetCross, 0.0f, 0.0f};
    lanes::ints kept = ~lanes::ints {};

    for (long j = 0; j < frames; ++j)
    {
        const lanes::floats sums {b.sumL[j], b.sumR[j], 0.0f, 0.0f};
        const lanes::floats fromOther {b.fromR[j], b.fromL[j], 0.0f, 0.0f};
        const lanes::floats heard = cross.process (fromOther, kept);
        const lanes::floats wet = lowpass.process (highpass.process (allpass.process (direct * sums + crossed * heard, kept), kept), kept);
        b.wetL[j] = wet[0];
        b.wetR[j] = wet[1];
    }

    if (lanes::all (kept))
    {
        cross.store (crossAllpassL, crossAllpassR);
        allpass.store (outputAllpassL, outputAllpassR);
        highpass.store (outputHighpassL, outputHighpassR);
        lowpass.store (outputLowpassL, outputLowpassR);
        return;
    }

    // Copied out for the loop, the filters keep their states in registers.
    auto crossL = crossAllpassL, crossR = crossAllpassR, allpassL = outputAllpassL, allpassR = outputAllpassR;
    auto highpassL = outputHighpassL, highpassR = outputHighpassR, lowpassL = outputLowpassL, lowpassR = outputLowpassR;

    for (long j = 0; j < frames; ++j)
    {
        const float fromR = crossL.process (b.fromR[j]);
        const float fromL = crossR.process (b.fromL[j]);
        b.wetL[j] = lowpassL.process (highpassL.process (allpassL.process (wetDirect * b.sumL[j] + wetCross * fromR)));
        b.wetR[j] = lowpassR.process (highpassR.process (allpassR.process (wetDirect * b.sumR[j] + wetCross * fromL)));
    }

    crossAllpassL = crossL;
    crossAllpassR = crossR;
    outputAllpassL = allpassL;
    outputAllpassR = allpassR;
    outputHighpassL = highpassL;
    outputHighpassR = highpassR;
    outputLowpassL = lowpassL;
    outputLowpassR = lowpassR;
}

} // namespace fv3
