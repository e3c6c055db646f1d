#pragma once

#include "Subnormals.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

/** One IIR filter per channel, all with the same coefficients. Each sample is worked out as the
    framework's IIR::Filter::processSample works it out (transposed direct form II: the same
    products and sums in the same order), but from coefficients and states held in the object
    itself, so a frame's channels run side by side without a call and a pointer chase each. A
    state that decays into subnormals is flushed to zero (the framework's filter keeps it). */
template <typename SampleType, size_t order>
class ChannelIIR
{
public:
    /** Zeroed states for `numChannels` channels (at least one). Allocates: call it from prepare. */
    void prepare (size_t numChannels) { states.assign (std::max<size_t> (1, numChannels), {}); }

    void reset() noexcept
    {
        for (auto& state : states)
            state.fill (SampleType (0));
    }

    size_t getNumChannels() const noexcept { return states.size(); }

    /** The largest magnitude in any channel's state: what the filters still hold of a signal. */
    SampleType largestState() const noexcept
    {
        SampleType largest (0);
        for (const auto& state : states)
            for (const auto value : state)
                largest = std::max (largest, std::abs (value));
        return largest;
    }

    /** Takes the normalised coefficients (b0 .. bN, a1 .. aN) of a framework design of this order. */
    void setCoefficients (const juce::dsp::IIR::Coefficients<SampleType>& design) noexcept
    {
        jassert (design.getFilterOrder() == order);
        std::copy_n (design.getRawCoefficients(), c.size(), c.begin());
    }

    SampleType processSample (size_t channel, SampleType x) noexcept { return step (c, states[channel], x); }

    /** Samples `start` .. `end` - 1 of the first `numChannels` (at most getNumChannels()) channels
        in place, a frame's channels together. */
    void process (SampleType* const* channels, size_t numChannels, int start, int end) noexcept
    {
        if (numChannels == 2)
        {
            auto pair = loadPair();
            for (int i = start; i < end; ++i)
            {
                channels[0][i] = pair.processLeft (channels[0][i]);
                channels[1][i] = pair.processRight (channels[1][i]);
            }
            storePair (pair);
            return;
        }

        for (int i = start; i < end; ++i)
            for (size_t channel = 0; channel < numChannels; ++channel)
                channels[channel][i] = processSample (channel, channels[channel][i]);
    }

    /** `first` and then `second` on samples `start` .. `end` - 1 of the first `numChannels`
        channels, as their two process calls would run them. With two channels both run in one
        pass over the frames: four recursions that do not wait for one another. */
    static void processInSeries (ChannelIIR& first, ChannelIIR& second, SampleType* const* channels, size_t numChannels, int start,
                                 int end) noexcept
    {
        if (numChannels != 2)
        {
            first.process (channels, numChannels, start, end);
            second.process (channels, numChannels, start, end);
            return;
        }

        auto a = first.loadPair();
        auto b = second.loadPair();
        for (int i = start; i < end; ++i)
        {
            channels[0][i] = b.processLeft (a.processLeft (channels[0][i]));
            channels[1][i] = b.processRight (a.processRight (channels[1][i]));
        }
        first.storePair (a);
        second.storePair (b);
    }

private:
    using Coefficients = std::array<SampleType, 2 * order + 1>;
    using State = std::array<SampleType, order>;

public:
    /** The first two channels, copied out for a loop over frames. In locals the states stay in
        registers: through the object every store to a sample could be a store to them, and each
        step would wait for the one before. storePair puts them back. */
    struct Pair
    {
        Coefficients k;
        State left, right;

        SampleType processLeft (SampleType x) noexcept { return step (k, left, x); }
        SampleType processRight (SampleType x) noexcept { return step (k, right, x); }
    };

    Pair loadPair() const noexcept { return { c, states[0], states[1] }; }

    void storePair (const Pair& pair) noexcept
    {
        states[0] = pair.left;
        states[1] = pair.right;
    }

private:
    static SampleType step (const Coefficients& k, State& s, SampleType x) noexcept
    {
        const auto y = (k[0] * x) + s[0];

        for (size_t j = 0; j + 1 < order; ++j)
            s[j] = quellar::flushSubnormal ((k[j + 1] * x) - (k[order + j + 1] * y) + s[j + 1]);

        s[order - 1] = quellar::flushSubnormal ((k[order] * x) - (k[2 * order] * y));
        return y;
    }

    Coefficients c {};
    std::vector<State> states;
};
