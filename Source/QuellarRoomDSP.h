#pragma once

#include "RoomSettings.h"
#include "fv3/earlyref.hpp"
#include "fv3/progenitor2.hpp"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

/** The reverb section: turns the filtered send into the wet signal through the early
    reflections and the late reverb, with damping bands and smoothed levels. */
class QuellarRoomDSP
{
public:
    static constexpr int chunkSize = 1024;

    QuellarRoomDSP();

    /** Sizes both reverb objects for the rate, settles the smoothers, mutes and designs the damping. */
    void prepare (double newSampleRate);

    /** Pushes `settings` into the reverb objects when they differ from what was last pushed. */
    void applySettingsIfChanged();

    /** Writes channels 0 and 1 of `wet` (clipped to +-1.1) from channels 0 and 1 of `send`. */
    void process (const juce::AudioBuffer<float>& send, juce::AudioBuffer<float>& wet, int numSamples);

    /** Silences both reverb objects: the running tail stops at once. */
    void mute();

    /** Designs the damping filters and band gains from `settings`. */
    void updateFilters();

    RoomSettings settings;
    fv3::earlyref_f early;
    fv3::progenitor2_f late;

    struct StereoFilter
    {
        juce::dsp::IIR::Filter<float> left, right;
    };
    StereoFilter lateInputLowPass, lateHighBand, lateLowBand;
    float highBandGain = 1.0f;
    float lowBandGain = 1.0f;

    std::array<float, chunkSize> earlyOutL {}, earlyOutR {}, lateOutL {}, lateOutR {};

    double sampleRate = 48000.0;
    RoomSettings appliedSettings;

    juce::SmoothedValue<float> earlySendSmoothed, earlyLevelSmoothed, lateLevelSmoothed,
        widthComplementSmoothed, modRateSmoothed;

private:
    void resetDampingFilters();

    std::array<float, chunkSize> lateInL {}, lateInR {};
};
