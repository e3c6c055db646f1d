/*
 * Maps values to pixels, picks round tick values and paints the panel and axes of a plot. The area
 * drawPanel returns serves as `plot` for the axis functions, with a Scale that maps values onto
 * its pixels. The axis functions write their labels outside that area, so their offsets and
 * drawPanel's margins must change together.
 */
#include "PlotFrame.h"

#include <cmath>

namespace chart
{
juce::Font font (float height, bool bold)
{
    const auto style = bold ? juce::Font::bold : juce::Font::plain;
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font { juce::FontOptions { juce::Font::getDefaultSansSerifFontName(), height, style } };
#else
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, style);
#endif
}

float Scale::map (double value) const
{
    // A logarithmic scale needs a positive minimum and value: from 20 to 20000, 200 sits a third
    // of the way. Values outside the range are not clamped, and `from` may exceed `to`, as when
    // values grow upwards.
    const auto position = logarithmic ? std::log (value / minimum) / std::log (maximum / minimum) : (value - minimum) / (maximum - minimum);
    return from + (float) position * (to - from);
}

double Scale::unmap (float pixel) const
{
    const auto position = (double) ((pixel - from) / (to - from));
    return logarithmic ? minimum * std::pow (maximum / minimum, position) : minimum + position * (maximum - minimum);
}

double niceStep (double span, int maximumTicks)
{
    // A span of 30 with 8 ticks gives raw 3.75 and power 1, so the step is 5. The span must be
    // positive for the logarithm.
    const auto raw = span / maximumTicks;
    const auto power = std::pow (10.0, std::floor (std::log10 (raw)));
    for (const auto factor : { 1.0, 2.0, 5.0, 10.0 })
        if (factor * power >= raw)
            return factor * power;
    return 10.0 * power;
}

juce::Array<double> linearTicks (double minimum, double maximum, int maximumTicks)
{
    const auto step = niceStep (maximum - minimum, maximumTicks);
    juce::Array<double> ticks;
    // The small tolerance keeps an end tick that rounding has pushed just past the minimum or
    // maximum. Repeated addition can also leave a residue near zero, which is snapped to 0.
    for (auto value = std::ceil (minimum / step - 1.0e-9) * step; value <= maximum + 1.0e-9 * step; value += step)
        ticks.add (std::abs (value) < 1.0e-12 ? 0.0 : value);
    return ticks;
}

juce::String formatTick (double value, double step)
{
    // A step of 0.25 becomes whole at 100 times, so it takes two decimals; six is the limit.
    int decimals = 0;
    while (decimals < 6 && std::abs (step * std::pow (10.0, decimals) - std::round (step * std::pow (10.0, decimals))) > 1.0e-6)
        ++decimals;
    return juce::String (value, decimals);
}

juce::Rectangle<float> drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& heading)
{
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (Palette::title);
    g.setFont (font (21.0f, true));
    // removeFromTop also shrinks `area`, so the margins below start under the heading.
    g.drawText (heading, area.removeFromTop (44.0f).withTrimmedLeft (20.0f), juce::Justification::centredLeft);
    // The left 78 pixels hold the rotated label, which reaches 77 out; the lower 58 hold the tick
    // text and the label, which ends at 50.
    return area.withTrimmedLeft (78.0f).withTrimmedRight (24.0f).withTrimmedBottom (58.0f).withTrimmedTop (6.0f);
}

void drawHorizontalAxis (juce::Graphics& g, juce::Rectangle<float> plot, const Scale& x, const juce::String& label,
                         const juce::Array<double>& ticks, std::function<juce::String (double)> format)
{
    g.setFont (font (15.0f));
    for (const auto value : ticks)
    {
        const auto px = x.map (value);
        g.setColour (Palette::grid);
        g.drawVerticalLine ((int) px, plot.getY(), plot.getBottom());
        g.setColour (Palette::axisText);
        g.drawText (format (value), juce::Rectangle<float> (px - 40.0f, plot.getBottom() + 6.0f, 80.0f, 20.0f),
                    juce::Justification::centredTop);
    }
    g.setFont (font (16.0f));
    g.drawText (label, juce::Rectangle<float> (plot.getX(), plot.getBottom() + 28.0f, plot.getWidth(), 22.0f),
                juce::Justification::centred);
}

void drawVerticalAxis (juce::Graphics& g, juce::Rectangle<float> plot, const Scale& y, const juce::String& label,
                       const juce::Array<double>& ticks, std::function<juce::String (double)> format)
{
    g.setFont (font (15.0f));
    for (const auto value : ticks)
    {
        const auto py = y.map (value);
        g.setColour (Palette::grid);
        g.drawHorizontalLine ((int) py, plot.getX(), plot.getRight());
        g.setColour (Palette::axisText);
        g.drawText (format (value), juce::Rectangle<float> (plot.getX() - 62.0f, py - 10.0f, 56.0f, 20.0f),
                    juce::Justification::centredRight);
    }

    // Restores the unrotated transform when the function returns.
    juce::Graphics::ScopedSaveState saved (g);
    g.setFont (font (16.0f));
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, plot.getX() - 66.0f, plot.getCentreY()));
    // Centred on the pivot, with the plot's height as its width, so the text runs up the side once
    // turned.
    g.drawText (label, juce::Rectangle<float> (plot.getX() - 66.0f - plot.getHeight() / 2.0f, plot.getCentreY() - 11.0f, plot.getHeight(), 22.0f),
                juce::Justification::centred);
}
} // namespace chart
