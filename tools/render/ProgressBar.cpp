/*
 * Draws a progress bar on standard error while a render runs, or prints one summary line at its
 * end when standard error is no terminal. update() throttles itself, so it can be called for each
 * block; draw() records that a bar is on screen, and finish() closes the line only then.
 */
#include "ProgressBar.h"

#include <iostream>
#include <unistd.h>

namespace
{
constexpr double showAfterMs = 1000.0;
constexpr double redrawEveryMs = 100.0;
constexpr int barWidth = 30;

juce::String clock (double seconds)
{
    // Rounding comes before the split, so 59.6 s gives 1:00 and not 0:60.
    const auto whole = juce::roundToInt (seconds);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}
} // namespace

ProgressBar::ProgressBar (juce::String labelToShow, bool shouldShow)
    : label (std::move (labelToShow)),
      enabled (shouldShow),
      onTerminal (::isatty (STDERR_FILENO) == 1),
      startMs (juce::Time::getMillisecondCounterHiRes())
{
}

void ProgressBar::update (juce::int64 done, std::optional<juce::int64> total)
{
    if (! enabled || ! onTerminal)
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (now - startMs < showAfterMs || now - lastDrawMs < redrawEveryMs)
        return;

    lastDrawMs = now;
    draw (done, total, (now - startMs) / 1000.0);
}

void ProgressBar::finish (juce::int64 framesDone, double sampleRate)
{
    if (! enabled)
        return;

    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    if (onTerminal)
    {
        // A render too short to have shown a bar leaves nothing behind. Otherwise done equals
        // total, which fills the bar even if the length was unknown.
        if (shown)
        {
            draw (framesDone, framesDone, elapsed);
            std::cerr << std::endl;
        }
        return;
    }

    const auto audioSeconds = (double) framesDone / sampleRate;
    std::cerr << label << ": " << juce::String (audioSeconds, 1) << " s of audio in " << juce::String (elapsed, 1) << " s ("
              << juce::String (audioSeconds / juce::jmax (elapsed, 1.0e-3), 1) << "x real time)" << std::endl;
}

void ProgressBar::draw (juce::int64 done, std::optional<juce::int64> total, double elapsedSeconds)
{
    // The carriage return redraws over the old line; the space that ends the text covers a line
    // one character shorter.
    std::cerr << '\r' << label;
    if (total && *total > 0)
    {
        // Assumes a steady speed: 60 of 200 frames in 6 s give 0.3, 9 of 30 marks, and 6 * 0.7 /
        // 0.3 = 14 s left.
        const auto fraction = juce::jlimit (0.0, 1.0, (double) done / (double) *total);
        const auto filled = juce::roundToInt (fraction * barWidth);
        const auto left = fraction > 0.0 ? elapsedSeconds * (1.0 - fraction) / fraction : 0.0;
        std::cerr << " [" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), '.') << "] "
                  << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << " %  " << clock (elapsedSeconds)
                  << " elapsed, " << clock (left) << " left ";
    }
    else
    {
        std::cerr << "  " << clock (elapsedSeconds) << " elapsed ";
    }
    std::cerr << std::flush;
    shown = true;
}
