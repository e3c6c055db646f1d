#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A few seconds of dry stereo material that shows a reverb off: three clicks (the bare room),
    a plucked-string phrase (Karplus-Strong) and a few snare hits (filtered noise over a drum
    tone). The same every time. */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);
