#pragma once

#include "DecayCurve.h"
#include "Spectrogram.h"

#include <juce_graphics/juce_graphics.h>

/** What the analysis picture shows and how it is captioned. */
struct AnalysisPicture
{
    const juce::AudioBuffer<float>* impulseResponse = nullptr;
    double sampleRate = 48000.0;
    const DecayCurve* decay = nullptr;
    const Spectrogram* spectrogram = nullptr;
    juce::String title;    // the room
    juce::String settings; // one line of the values that shape the decay
};

/** Draws the impulse response, its energy decay with the T60 fit, and the tail's spectrogram. */
juce::Image drawAnalysis (const AnalysisPicture& picture);
