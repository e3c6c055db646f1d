#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Progress of one render on standard error. On a terminal: a bar redrawn in place with the time
    spent and the time left (hidden for renders done within a second). Anywhere else (a log
    file, a pipe): one line when the render ends, so logs are not filled with redraws. */
class ProgressBar
{
public:
    ProgressBar (juce::String labelToShow, bool enabled);

    /** `done` of `total` frames rendered (total empty while a stream's length is unknown). */
    void update (juce::int64 done, std::optional<juce::int64> total);

    /** Ends the bar's line, or prints the summary line, for `framesDone` at `sampleRate`. */
    void finish (juce::int64 framesDone, double sampleRate);

private:
    void draw (juce::int64 done, std::optional<juce::int64> total, double elapsedSeconds);

    juce::String label;
    bool enabled, onTerminal;
    bool shown = false;
    double startMs;
    double lastDrawMs = 0.0;
};
