#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** The frame of the tools' plots: colours, panels, scales and axes, shared so that every picture
    the project draws reads the same. */
namespace chart
{
namespace Palette
{
    inline const juce::Colour background { 0xff12141a };
    inline const juce::Colour panel { 0xff1b1e26 };
    inline const juce::Colour grid { 0xff2c313c };
    inline const juce::Colour axisText { 0xffa3abba };
    inline const juce::Colour title { 0xfff2f4f8 };
} // namespace Palette

/** The default sans-serif face, by name under either framework version. */
juce::Font font (float height, bool bold = false);

/** A linear or logarithmic value range mapped onto a span of pixels. */
struct Scale
{
    double minimum, maximum;
    float from, to; // pixel positions of minimum and maximum
    bool logarithmic = false;

    float map (double value) const;
    double unmap (float pixel) const;
};

/** A tick spacing of 1, 2 or 5 times a power of ten giving at most `maximumTicks` ticks. */
double niceStep (double span, int maximumTicks);

/** Ticks at a nice step from minimum to maximum, both included when they fall on the step. */
juce::Array<double> linearTicks (double minimum, double maximum, int maximumTicks);

/** Enough decimals to tell neighbouring ticks `step` apart. */
juce::String formatTick (double value, double step);

/** Panel background and its heading; returns the plotting area, inside room for the axis labels. */
juce::Rectangle<float> drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& heading);

void drawHorizontalAxis (juce::Graphics& g, juce::Rectangle<float> plot, const Scale& x, const juce::String& label,
                         const juce::Array<double>& ticks, std::function<juce::String (double)> format);

void drawVerticalAxis (juce::Graphics& g, juce::Rectangle<float> plot, const Scale& y, const juce::String& label,
                       const juce::Array<double>& ticks, std::function<juce::String (double)> format);
} // namespace chart
