#pragma once

#include "SoftClipTanh.h"
#include "fv3/instructionset.hpp"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <type_traits>
#include <vector>

/** The "warmth" colour: a soft saturation run at twice the sample rate. */
template <typename SampleType>
class AnalogWarmth
{
    static_assert (std::is_same_v<SampleType, float>, "the curve's tanh is written for single precision");

public:
    static constexpr SampleType maximumDriveDb = SampleType (12);
    static constexpr double rampSeconds = 0.002;

    /** Builds the oversampler for the given channels and block size; the stage stays off until `setAmount`. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        const auto numChannels = (size_t) juce::jmax (1u, spec.numChannels);
        const auto blockSize = juce::jmax (1, (int) spec.maximumBlockSize);

        // Prepared again for the same channels and blocks (a host's reset), the oversampler is
        // only cleared: nothing is allocated.
        if (oversampling == nullptr || oversampling->numChannels != numChannels || blockSize != preparedBlockSize)
        {
            oversampling = std::make_unique<juce::dsp::Oversampling<SampleType>> (numChannels);
            oversampling->addOversamplingStage (juce::dsp::Oversampling<SampleType>::filterHalfBandPolyphaseIIR,
                                                0.05f, -90.0f, 0.06f, -75.0f);
            preparedBlockSize = blockSize;
            oversampling->initProcessing ((size_t) preparedBlockSize);
            drives.assign (2 * (size_t) preparedBlockSize, SampleType (0));
        }
        oversampling->reset();

        drive.reset (spec.sampleRate, rampSeconds);
        // From silence towards unity, whatever ran before; setAmount then sets the real target.
        drive.setCurrentAndTargetValue (SampleType (0));
        drive.setTargetValue (SampleType (1));
        enabled = false;
    }

    void reset()
    {
        if (oversampling != nullptr)
            oversampling->reset();
    }

    /** Drive target from the `colorWarmth` percentage; at 0.1 % and below the stage is bypassed. */
    void setAmount (SampleType percent)
    {
        const auto w = juce::jlimit (SampleType (0), SampleType (100), percent);
        drive.setTargetValue (juce::Decibels::decibelsToGain (w * maximumDriveDb / SampleType (100)));
        enabled = w > SampleType (0.1);
    }

    bool isEnabled() const noexcept { return enabled; }

    /** Off, or at its drive with nothing left to glide (off, the drive waits where it is). */
    bool isSettled() const noexcept { return ! enabled || ! drive.isSmoothing(); }

    void process (juce::AudioBuffer<SampleType>& buffer)
    {
        if (! enabled || oversampling == nullptr)
            return;

        const auto numChannels = juce::jmin ((size_t) buffer.getNumChannels(), oversampling->numChannels);
        juce::dsp::AudioBlock<SampleType> whole (buffer.getArrayOfWritePointers(), numChannels, (size_t) buffer.getNumSamples());

        // The oversampler's buffers hold the block size announced at preparation: longer host
        // blocks run in pieces of that size.
        for (size_t start = 0; start < whole.getNumSamples(); start += (size_t) preparedBlockSize)
        {
            auto piece = whole.getSubBlock (start, juce::jmin ((size_t) preparedBlockSize, whole.getNumSamples() - start));
            processPiece (piece);
        }
    }

    /** The curve: tanh (0.85 d + 0.15 d |d|) with d = x times the drive (tanh within 1e-6). */
    static SampleType saturate (SampleType x, SampleType k) noexcept
    {
        const auto d = x * k;
        return softClipTanh (SampleType (0.85) * d + SampleType (0.15) * d * std::abs (d));
    }

private:
    void processPiece (juce::dsp::AudioBlock<SampleType>& piece)
    {
        auto up = oversampling->processSamplesUp (piece);
        fv3::runbuiltfor (fv3::defaultinstructionset(), [&] { saturateOversampled (up); });
        oversampling->processSamplesDown (piece);
    }

    /** The curve over the oversampled piece. */
    void saturateOversampled (juce::dsp::AudioBlock<SampleType>& up)
    {
        const auto numSamples = up.getNumSamples();

        // The drive advances once per sample frame at the host's rate (every second oversampled
        // sample), and both channels use it.
        auto k = drive.getCurrentValue();
        for (size_t i = 0; i < numSamples; ++i)
        {
            if (i % 2 == 0)
                k = drive.getNextValue();
            drives[i] = k;
        }

        // a channel at a time, so that the curve runs over the block in vector lanes
        const auto* const driveAt = drives.data();
        for (size_t channel = 0; channel < up.getNumChannels(); ++channel)
        {
            auto* const samples = up.getChannelPointer (channel);
            for (size_t i = 0; i < numSamples; ++i)
                samples[i] = saturate (samples[i], driveAt[i]);
        }
    }

    std::unique_ptr<juce::dsp::Oversampling<SampleType>> oversampling;
    juce::SmoothedValue<SampleType> drive;
    std::vector<SampleType> drives; // the drive at each oversampled sample of a piece
    bool enabled = false;
    int preparedBlockSize = 0;
};
