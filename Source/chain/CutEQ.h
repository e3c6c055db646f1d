#pragma once

#include "ChainLimits.h"
#include "ChannelIIR.h"
#include "fv3/portablemath.hpp"

#include <juce_dsp/juce_dsp.h>

/** Second-order Butterworth-type cut with a smoothed cut-off: a high-pass (low cut) when
    `isHighPass`, else a low-pass (high cut). One filter per channel, all sharing one design
    that is rewritten in place, so gliding never allocates. */
template <typename SampleType, bool isHighPass>
class CutEQ
{
public:
    static constexpr SampleType openFrequency = SampleType (quellar::highestCutHz);
    static constexpr double rampSeconds = 0.002;

    /** Starts fully open; the cut-off then glides to the next `setCutoff` target. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = (SampleType) spec.sampleRate;

        filters.prepare (spec.numChannels);
        design (openFrequency);

        frequency.reset ((double) sampleRate, rampSeconds);
        frequency.setCurrentAndTargetValue (openFrequency);
        reset();
    }

    void reset() { filters.reset(); }

    /** Cut-off target in Hz, limited to the cut range; reached over the 2 ms ramp. */
    void setCutoff (SampleType hz) { frequency.setTargetValue ((SampleType) quellar::limitCutFrequency ((float) hz)); }

    /** The cut-off advances once per sample frame, and both channels use it. */
    void process (juce::AudioBuffer<SampleType>& buffer)
    {
        const auto numChannels = juce::jmin ((size_t) buffer.getNumChannels(), filters.getNumChannels());
        const auto numSamples = buffer.getNumSamples();
        auto* const* samples = buffer.getArrayOfWritePointers();

        for (int i = 0; i < numSamples; ++i)
        {
            // Settled, the rest of the block needs no new design.
            if (isSettled())
            {
                filters.process (samples, numChannels, i, numSamples);
                return;
            }

            const auto f = frequency.getNextValue();
            if (f != lastFrequency)
            {
                lastFrequency = f;
                design (f);
            }

            filters.process (samples, numChannels, i, i + 1);
        }
    }

    /** This cut and then `next` on the buffer, as their two process calls would run them; when
        neither glides, in one pass over the frames. */
    template <bool nextIsHighPass>
    void processThen (CutEQ<SampleType, nextIsHighPass>& next, juce::AudioBuffer<SampleType>& buffer)
    {
        if (! isSettled() || ! next.isSettled() || next.filters.getNumChannels() != filters.getNumChannels())
        {
            process (buffer);
            next.process (buffer);
            return;
        }

        const auto numChannels = juce::jmin ((size_t) buffer.getNumChannels(), filters.getNumChannels());
        ChannelIIR<SampleType, 2>::processInSeries (filters, next.filters, buffer.getArrayOfWritePointers(), numChannels, 0,
                                                    buffer.getNumSamples());
    }

    SampleType getCurrentCutoff() const noexcept { return frequency.getCurrentValue(); }
    bool isGliding() const noexcept { return frequency.isSmoothing(); }

    /** At its cut-off, with nothing left to glide: a whole block then takes one design. */
    bool isSettled() const noexcept { return ! frequency.isSmoothing() && frequency.getTargetValue() == lastFrequency; }

    /** The filters, for a caller's own loop over frames while settled (see ChannelIIR::Pair). */
    ChannelIIR<SampleType, 2>& getFilters() noexcept { return filters; }

private:
    template <typename, bool>
    friend class CutEQ;

    void design (SampleType f)
    {
        constexpr SampleType pi = juce::MathConstants<SampleType>::pi;
        constexpr SampleType damping = SampleType (1.4142271);

        f = (SampleType) quellar::limitCorner ((float) f, (float) sampleRate);

        if constexpr (isHighPass)
        {
            const auto k = fv3::portabletan (pi * f / sampleRate);
            const auto n = SampleType (1) / (damping * k + SampleType (1) + k * k);
            coefficients = std::array<SampleType, 6> { n, SampleType (-2) * n, n, SampleType (1),
                                                       SampleType (2) * n * (k * k - SampleType (1)),
                                                       n * (k * k + (SampleType (1) - damping * k)) };
        }
        else
        {
            const auto c = SampleType (1) / fv3::portabletan (pi * f / sampleRate);
            const auto n = SampleType (1) / (damping * c + SampleType (1) + c * c);
            coefficients = std::array<SampleType, 6> { n, SampleType (2) * n, n, SampleType (1),
                                                       SampleType (2) * n * (SampleType (1) - c * c),
                                                       n * (SampleType (1) - damping * c + c * c) };
        }
        filters.setCoefficients (coefficients);
    }

    SampleType sampleRate = SampleType (44100);
    SampleType lastFrequency = openFrequency;
    juce::SmoothedValue<SampleType> frequency;
    ChannelIIR<SampleType, 2> filters;
    juce::dsp::IIR::Coefficients<SampleType> coefficients { 1, 0, 0, 1, 0, 0 }; // normalised in place: no allocation
};
