#pragma once

#include "ChannelIIR.h"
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

    /** Sizes both reverb objects for the rate and the room last set, settles the smoothers,
        mutes and designs the damping. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Silences both reverb objects (the running tail stops at once) and pushes every setting
        into them again at the next block; a new room size then applies at once. */
    void reset();

    /** A new room size resizes the reverb objects, which silences them: the wet output fades out
        over this time, the resize lands in the silence, and the send then fades in over it. */
    static constexpr double sizeFadeSeconds = 0.005;

    /** The settings for the next block; the reverb objects take them when they differ from
        what they last took. */
    void setSettings (const RoomSettings& newSettings);

    /** Writes channels 0 and 1 of `wet` (clipped to +-1.1) from channels 0 and 1 of `send`. */
    void process (const juce::AudioBuffer<float>& send, juce::AudioBuffer<float>& wet, int numSamples);

    /** Whether nothing but the slow width and modulation-rate glides is moving: every setting
        applied, the levels and the send settled, no size fade under way. */
    bool isSettledButForSlowGlides() const noexcept;

    /** Shows the visitor every sample both reverb objects hold on their signal paths. */
    void visitReverbState (fv3::statevisitor& visitor) const;

    /** The largest magnitude left in the damping filters' states. */
    float largestFilterState() const noexcept;

    /** Clears every sample of a tail (both reverb objects' signal paths and the damping
        filters), leaving the modulation and every glide running. */
    void clearTail();

    /** Moves the modulation (and the slow glides feeding it) on by `numSamples` frames, as
        processing that many frames of silence would; for a section whose every state is silent
        and whose other glides are settled. */
    void keepTime (int numSamples);

    /** Room size fraction to the late reverb's size factor (0.25 .. 0.95). */
    static float lateScaleFor (float roomSize);

    /** The early reflections follow the same room, from 0.12 to 1.0. */
    static float earlyScaleFor (float lateScale);

    /** Longest decay time per unit of the late size factor: beyond about 23 the late reverb's
        low-frequency loop gain reaches 1 and the tail grows instead of decaying (small rooms
        with long decays). 20 keeps every room decaying. */
    static constexpr float maximumDecayPerLateScale = 20.0f;

    /** The decay time given to the late reverb: the setting within 0.1 .. 10 s, and short
        enough for the room's size to keep decaying. */
    static float lateDecayFor (float decaySeconds, float lateScale);

private:
    void applySettingsIfChanged();
    void resizeForRoom (float roomSize);
    float nextFadeGain() noexcept;
    void processLate (int numSamples);
    void applyModulation (float rate, float crossMix);
    void updateFilters();
    void resetDampingFilters();
    void mute();

    RoomSettings settings;
    RoomSettings appliedSettings;
    double sampleRate = 48000.0;

    fv3::earlyref_f early;
    fv3::progenitor2_f late;

    ChannelIIR<float, 1> lateInputLowPass, lateHighBand, lateLowBand; // left and right
    juce::dsp::IIR::Coefficients<float> firstOrderDesign { 1, 0, 1, 0 };
    float highBandGain = 1.0f;
    float lowBandGain = 1.0f;

    juce::SmoothedValue<float> earlySendSmoothed, earlyLevelSmoothed, lateLevelSmoothed,
        widthComplementSmoothed, modRateSmoothed;
    float appliedModRate = -1.0f, appliedCrossMix = -1.0f; // what the late reverb was last given

    // The size fade: the gain is fadePosition / fadeLength, moving a step per sample frame.
    int fadeLength = 1, fadePosition = 1;
    int fadeDirection = 0;          // -1 output fading out towards a resize, +1 send fading in, 0 settled
    bool resizeAtOnce = true;       // muted since the last block: nothing to fade

    std::array<float, chunkSize> earlyOutL {}, earlyOutR {}, lateOutL {}, lateOutR {};
    std::array<float, chunkSize> lateInL {}, lateInR {};
    std::array<float, chunkSize> fadedSendL {}, fadedSendR {};
    std::array<float, chunkSize> glideRates {}, glideCrossMixes {}; // per frame, while they glide
};
