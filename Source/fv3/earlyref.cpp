#include "earlyref.hpp"

#include "earlyref_presets.hpp"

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

    const bool dryDelayedL = dryDelayL.getsize() > 0;
    const bool dryDelayedR = dryDelayR.getsize() > 0;
    const bool wetDelayedL = wetDelayL.getsize() > 0;
    const bool wetDelayedR = wetDelayR.getsize() > 0;
    const bool crossDelayedLR = crossDelayLR.getsize() > 0;
    const bool crossDelayedRL = crossDelayRL.getsize() > 0;

    // Copied out for the loop, the filters keep their states in registers (through the object,
    // any store to the output could be a store to them); they go back after it.
    auto crossL = crossAllpassL, crossR = crossAllpassR, allpassL = outputAllpassL, allpassR = outputAllpassR;
    auto highpassL = outputHighpassL, highpassR = outputHighpassR, lowpassL = outputLowpassL, lowpassR = outputLowpassR;

    for (long start = 0; start < numsamples; start += tapline_f::maxblock)
    {
        const long frames = std::min (tapline_f::maxblock, numsamples - start);

        tapLineL.write (inputL + start, frames);
        tapLineR.write (inputR + start, frames);
        sumtaps (tapLineL, tapGainL.get(), tapOffsetL.get(), tapCountL, blockSumL, frames);
        sumtaps (tapLineR, tapGainR.get(), tapOffsetR.get(), tapCountR, blockSumR, frames);

        for (long j = 0; j < frames; ++j)
        {
            const long i = start + j;
            const float inL = inputL[i];
            const float inR = inputR[i];

            const float dryL = dryDelayedL ? dryDelayL.process (inL) : inL;
            const float dryR = dryDelayedR ? dryDelayR.process (inR) : inR;

            float sumL = blockSumL[j];
            float sumR = blockSumR[j];

            if (wetDelayedL)
                sumL = wetDelayL.process (sumL);

            if (wetDelayedR)
                sumR = wetDelayR.process (sumR);

            // each side hears its own taps directly and the other input and taps through the cross path
            float fromR = inR + sumR;
            float fromL = inL + sumL;

            if (crossDelayedRL)
                fromR = crossDelayRL.process (fromR);

            if (crossDelayedLR)
                fromL = crossDelayLR.process (fromL);

            fromR = crossL.process (fromR);
            fromL = crossR.process (fromL);

            const float wetL = lowpassL.process (highpassL.process (allpassL.process (wetDirect * sumL + wetCross * fromR)));
            const float wetR = lowpassR.process (highpassR.process (allpassR.process (wetDirect * sumR + wetCross * fromL)));

            outputL[i] = dryL * dryLinear + wetL;
            outputR[i] = dryR * dryLinear + wetR;
        }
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
