#pragma once

#include <juce_core/juce_core.h>

/** A one-line progress bar on standard error. It stays hidden for renders done within a second,
    so quick renders and scripts see no noise. */
class ProgressBar
{
public:
    ProgressBar (juce::String labelToShow, bool enabled);

    /** `fraction` of the work done (0 .. 1). */
    void update (double fraction);

    /** Completes the bar and ends its line, if it was shown. */
    void finish();

private:
    void draw (double fraction);

    juce::String label;
    bool enabled;
    bool shown = false;
    double startMs;
    double lastDrawMs = 0.0;
};
