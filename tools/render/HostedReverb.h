#pragma once

#include "AudioInput.h"
#include "AudioOutput.h"
#include "CommandLine.h"
#include "ProgressBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in loaded from its VST3 bundle through JUCE's VST3 hosting, the path a DAW takes,
    set up for one offline render. */
class HostedReverb
{
public:
    /** Loads the bundle for `numInputChannels` (1 or 2) in, stereo out; throws std::runtime_error. */
    HostedReverb (const juce::File& bundle, double sampleRate, int blockSize, int numInputChannels);

    /** Chooses a factory room, then writes the values; the room loads on the message thread first. */
    void configure (int room, const std::vector<ParameterWrite>& writes);

    /** Prepares for playback; afterwards the reported tail follows the configured values. */
    void prepare();

    /** The tail the plug-in reports, in samples at the render rate. */
    int reportedTailSamples() const;

    /** What a render wrote, and how loud it got. */
    struct Result
    {
        juce::int64 framesWritten = 0;
        juce::int64 samplesOverFullScale = 0; // |x| > 1: clipped by an integer format
        float peak = 0.0f;
    };

    /** `input` followed by `tailSamples` of silence through the plug-in into `output`, one block
        at a time: memory stays the same for any length. */
    Result render (AudioInput& input, juce::int64 tailSamples, AudioOutput& output, ProgressBar& progress);

    /** A parameter's current plain value, by its place in the parameter table. */
    float plainValue (int hostIndex) const;

    /** "Classic Room L": the room the plug-in shows now. */
    juce::String roomName() const;

private:
    void runMessageLoop (int milliseconds);
    void checkParameterNames() const;
    bool showsRoom (int room) const;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    double sampleRate;
    int blockSize;
};
