#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The energy decay of an impulse response and the reverberation time read from it. */
struct DecayCurve
{
    std::vector<float> levelDb; // per sample: energy still to come, dB relative to the total
    double sampleRate = 0.0;

    // Least-squares line through the curve between fitTopDb and fitBottomDb (dB against seconds).
    float fitTopDb = -5.0f, fitBottomDb = -35.0f;
    double slopeDbPerSecond = 0.0, interceptDb = 0.0;
    double t60 = 0.0; // seconds for 60 dB at that slope; 0 when the curve never reaches fitBottomDb

    /** First time the curve falls to `db`, in seconds (the end if it never does). */
    double timeAt (float db) const;
};

/** Schroeder backward integration of the energy summed over all channels, then the T60 from a
    line fitted from -5 to -35 dB and extrapolated to 60 dB (a T30, the usual room-acoustics
    reading; it misses early-reflection detail and a noise floor alike). */
DecayCurve analyseDecay (const juce::AudioBuffer<float>& impulseResponse, double sampleRate);
