#pragma once

#include "ChainLimits.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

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

        filters.resize ((size_t) juce::jmax (1u, spec.numChannels));
        gainDb.reset ((double) sampleRate, rampSeconds);
        gainDb.setCurrentAndTargetValue (SampleType (0));
        design (SampleType (0));
        reset();
    }

    void reset()
    {
        for (auto& filter : filters)
            filter.reset();
    }

    /** Boost target from the `colorAir` percentage: 0 % is flat, 100 % is +12 dB. */
    void setAmount (SampleType percent)
    {
        gainDb.setTargetValue (juce::jlimit (SampleType (0), SampleType (100), percent) * maximumBoostDb / SampleType (100));
    }

    void process (juce::AudioBuffer<SampleType>& buffer)
    {
        const auto numChannels = juce::jmin (buffer.getNumChannels(), (int) filters.size());
        const auto numSamples = buffer.getNumSamples();
        auto* const* samples = buffer.getArrayOfWritePointers();

        for (int i = 0; i < numSamples; ++i)
        {
            // Settled, the rest of the block needs no new design.
            if (! gainDb.isSmoothing() && gainDb.getTargetValue() == lastGainDb)
            {
                for (int channel = 0; channel < numChannels; ++channel)
                    for (int j = i; j < numSamples; ++j)
                        samples[channel][j] = filters[(size_t) channel].processSample (samples[channel][j]);
                return;
            }

            const auto g = gainDb.getNextValue();
            if (g != lastGainDb)
            {
                lastGainDb = g;
                design (g);
            }

            for (int channel = 0; channel < numChannels; ++channel)
                samples[channel][i] = filters[(size_t) channel].processSample (samples[channel][i]);
        }
    }

    SampleType getCurrentBoostDb() const noexcept { return gainDb.getCurrentValue(); }
    bool isGliding() const noexcept { return gainDb.isSmoothing(); }

private:
    void design (SampleType boostDb)
    {
        const auto corner = (SampleType) quellar::limitCorner ((float) shelfFrequency, (float) sampleRate);
        const auto shelf = juce::dsp::IIR::ArrayCoefficients<SampleType>::makeHighShelf (
            (double) sampleRate, corner, shelfQ, juce::Decibels::decibelsToGain (boostDb));

        // Each filter keeps its own coefficient object; only the values change, so nothing allocates.
        for (auto& filter : filters)
            *filter.coefficients = shelf;
    }

    SampleType sampleRate = SampleType (44100);
    SampleType lastGainDb = SampleType (0);
    juce::SmoothedValue<SampleType> gainDb;
    std::vector<juce::dsp::IIR::Filter<SampleType>> filters;
};
