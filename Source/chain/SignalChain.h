#pragma once

#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "ChainSettings.h"
#include "CutEQ.h"
#include "FocusDucker.h"
#include "QuellarRoomDSP.h"
#include "TailWatch.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Everything the plug-in does to audio, in order: input gain, the send's input cuts, the
    reverb section, the wet trim and EQ cuts, focus, air and warmth, then the dry/wet mix and
    output gain. Told its settings once per block, it processes a stereo buffer in place. */
class SignalChain
{
public:
    /** Brings every stage to the given rate and block size and sizes the reverb for the room
        last set. Blocks longer than that are still processed. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Returns every stage to where the last `prepare` left it, tails, glides and noise
        included, without allocating: what follows sounds as after that `prepare`. */
    void reset();

    /** The settings for the next block. */
    void setSettings (const ChainSettings& newSettings);

    /** Silences the running reverb tail and pushes every reverb setting again (a new room). */
    void restartReverb();

    /** Processes channels 0 and 1 in place. Unprepared, or with fewer than two channels, the
        audio passes through untouched.

        Once the input has been silent and everything the chain holds has fallen below
        TailWatch::threshold, the chain clears what is left of the tail and sleeps: it outputs
        silence and moves on nothing but its modulation and glides, until the first sounding
        input sample (or a new setting) wakes it there. */
    void process (juce::AudioBuffer<float>& buffer);

    /** Whether the last block ended asleep. */
    bool isAsleep() const noexcept { return asleep; }

    /** How a tail ends; for tests, which compare the first with the other two. */
    enum class TailEnd
    {
        sleep,      ///< cleared where it has died away, then every stage rests until woken
        stayAwake,  ///< cleared where sleep clears it, every stage running on all the same
        runForEver, ///< never cleared: every stage runs on the tail's last traces for ever
    };

    void setTailEnd (TailEnd end) noexcept;

    /** The reverb settings in the units the reverb section works in. */
    static RoomSettings roomSettingsFor (const ChainSettings& settings);

    /** Seconds after which the output of a full-scale input has fallen below -90 dBFS. */
    static double tailSeconds (const ChainSettings& settings);

private:
    /** Every stage over `part` (a stretch of the block). */
    void processAwake (juce::AudioBuffer<float>& part);
    /** Silence out for frames start .. start + numSamples - 1, the modulation moving on. */
    void sleepThrough (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    /** Runs frames start .. start + numSamples - 1 (of silent input, none past the watch's
        slice) and falls asleep at a slice's end when the tail is gone. */
    void processQuietStretch (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    /** Nothing glides but what may glide asleep. */
    bool isSettledForSleep() const noexcept;
    /** The small stages hold nothing at or above the watch's threshold. */
    bool areStagesQuiet() noexcept;
    /** Clears what every stage holds of the tail, leaving the glides and modulation running. */
    void clearTail();
    void wake() noexcept;
    void resetStages();
    /** The EQ cuts, focus (listening to `dry`) and air on the wet buffer. */
    void processWetStages (const juce::AudioBuffer<float>& dry);
    void applySettingsToStages();

    ChainSettings settings;
    juce::dsp::ProcessSpec preparedSpec {};
    bool prepared = false;

    CutEQ<float, true> inputLowCut;
    CutEQ<float, false> inputHighCut;
    QuellarRoomDSP reverb;
    CutEQ<float, true> eqLowCut;
    CutEQ<float, false> eqHighCut;
    FocusDucker focus;
    AirEQ<float> air;
    AnalogWarmth<float> warmth;

    juce::AudioBuffer<float> sendBuffer;
    juce::AudioBuffer<float> wetBuffer;

    TailWatch tailWatch;
    TailEnd tailEnd = TailEnd::sleep;
    bool asleep = false;
};
