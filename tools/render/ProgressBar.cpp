#include "ProgressBar.h"

#include <iostream>

namespace
{
constexpr double showAfterMs = 1000.0;
constexpr double redrawEveryMs = 100.0;
constexpr int barWidth = 40;
} // namespace

ProgressBar::ProgressBar (juce::String labelToShow, bool shouldShow)
    : label (std::move (labelToShow)), enabled (shouldShow), startMs (juce::Time::getMillisecondCounterHiRes())
{
}

void ProgressBar::update (double fraction)
{
    if (! enabled)
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (now - startMs < showAfterMs || now - lastDrawMs < redrawEveryMs)
        return;

    lastDrawMs = now;
    draw (fraction);
}

void ProgressBar::finish()
{
    if (! shown)
        return;

    draw (1.0);
    std::cerr << std::endl;
    shown = false;
}

void ProgressBar::draw (double fraction)
{
    fraction = juce::jlimit (0.0, 1.0, fraction);
    const auto filled = juce::roundToInt (fraction * barWidth);
    std::cerr << '\r' << label << " [" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), '.')
              << "] " << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << " %" << std::flush;
    shown = true;
}
