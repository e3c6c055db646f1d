#pragma once

#include "ChainLimits.h"
#include "ChannelIIR.h"

#include <juce_dsp/juce_dsp.h>

/** The "air" colour: a high shelf at 10 kHz whose boost glides over a second, a step per sample frame. */
template <typename SampleType>
class AirEQ
{
public:
    static constexpr SampleType shelfFrequency = SampleType (10000);
    static constexpr SampleType shelfQ = SampleType (0.7071);
    static constexpr SampleType maximumBoostDb = SampleType (12);
    static constexpr double rampSeconds = 1.0;

    /** Starts flat, with the boost settled at 0 dB. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = (SampleType) spec.sampleRate;

        filters.prepare (spec.numChannels);
        gainDb.reset ((double) sampleRate, rampSeconds);
        gainDb.setCurrentAndTargetValue (SampleType (0));
        design (SampleType (0));
        reset();
    }

    void reset() { filters.reset(); }

    /** Boost target from the `colorAir` percentage: 0 % is flat, 100 % is +12 dB. */
    void setAmount (SampleType percent)
    {
        gainDb.setTargetValue (juce::jlimit (SampleType (0), SampleType (100), percent) * maximumBoostDb / SampleType (100));
    }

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

            const auto g = gainDb.getNextValue();
            if (g != lastGainDb)
            {
                lastGainDb = g;
                design (g);
            }

            filters.process (samples, numChannels, i, i + 1);
        }
    }

    SampleType getCurrentBoostDb() const noexcept { return gainDb.getCurrentValue(); }
    bool isGliding() const noexcept { return gainDb.isSmoothing(); }

    /** At its boost, with nothing left to glide: a whole block then takes one design. */
    bool isSettled() const noexcept { return ! gainDb.isSmoothing() && gainDb.getTargetValue() == lastGainDb; }

    /** The filters, for a caller's own loop over frames while settled (see ChannelIIR::Pair). */
    ChannelIIR<SampleType, 2>& getFilters() noexcept { return filters; }

private:
    void design (SampleType boostDb)
    {
        const auto corner = (SampleType) quellar::limitCorner ((float) shelfFrequency, (float) sampleRate);
        const auto shelf = juce::dsp::IIR::ArrayCoefficients<SampleType>::makeHighShelf (
            (double) sampleRate, corner, shelfQ, juce::Decibels::decibelsToGain (boostDb));

        // The design is normalised in place; only the values change, so nothing allocates.
        coefficients = shelf;
        filters.setCoefficients (coefficients);
    }

    SampleType sampleRate = SampleType (44100);
    SampleType lastGainDb = SampleType (0);
    juce::SmoothedValue<SampleType> gainDb;
    ChannelIIR<SampleType, 2> filters;
    juce::dsp::IIR::Coefficients<SampleType> coefficients { 1, 0, 0, 1, 0, 0 };
};
