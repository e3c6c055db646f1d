#pragma once

#include "AudioOutput.h"

/** A stereo WAV written to standard output as it is rendered. A pipe cannot seek back to patch
    the header, so the header carries the length when it is known in advance, else the
    "unknown length" value streaming readers accept. */
std::unique_ptr<AudioOutput> openStandardOutputWav (const SampleFormat& format, double sampleRate, std::optional<juce::int64> expectedFrames);
