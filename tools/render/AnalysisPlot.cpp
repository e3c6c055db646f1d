/*
 * Renders one response's measurements into a single image: waveform at top left, decay curve at
 * top right, spectrogram across the bottom. drawAnalysis asks displayedSeconds for a time span,
 * carves the canvas into rectangles and hands both to the three panel functions, so their time
 * axes agree. Each panel function builds its own pair of Scales and works pixel by pixel, calling
 * unmap to find the samples or frames behind a pixel. Paint order matters throughout, because
 * later shapes cover earlier ones.
 */
#include "AnalysisPlot.h"
#include "PlotFrame.h"

#include <cmath>

namespace
{
// Inside the margins 1544 by 1160 pixels remain, and the fixed heights in drawAnalysis leave 548
// of them for the spectrogram. A change of height here lands on that panel alone.
constexpr int imageWidth = 1600, imageHeight = 1200;

namespace Palette
{
    using namespace chart::Palette;
    const juce::Colour left { 0xff4fc3c9 };
    const juce::Colour right { 0xfff0a04b };
    const juce::Colour decay { 0xff7fd37a };
    const juce::Colour fit { 0xfff5e663 };
    const juce::Colour fitBand { 0x22f5e663 };
} // namespace Palette

using chart::drawHorizontalAxis;
using chart::drawPanel;
using chart::drawVerticalAxis;
using chart::font;
using chart::formatTick;
using chart::linearTicks;
using chart::niceStep;
using chart::Scale;

/** The smallest of 1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6 or 8 times a power of ten at or above `value`. */
double roundedUp (double value)
{
    // `value` must be above zero for the logarithm. For 0.0735 the power is 0.01, and the first
    // factor to reach the value is 8, giving 0.08.
    const auto power = std::pow (10.0, std::floor (std::log10 (value)));
    for (const auto factor : { 1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0 })
        if (factor * power >= value)
            return factor * power;
    // Reached when the value lies above 8 times its power: 0.84 has the power 0.1 and gives 1.0.
    return 10.0 * power;
}

juce::String formatHz (double hz) { return hz >= 1000.0 ? juce::String (hz / 1000.0, hz < 10000.0 && std::fmod (hz, 1000.0) != 0.0 ? 1 : 0) + "k" : juce::String ((int) hz); }

void drawImpulseResponse (juce::Graphics& g, juce::Rectangle<float> area, const AnalysisPicture& picture, double endSeconds)
{
    const auto plot = drawPanel (g, area, "Impulse response");
    const auto& ir = *picture.impulseResponse;
    const auto numSamples = juce::jmin (ir.getNumSamples(), (int) (endSeconds * picture.sampleRate));

    // The lower bound keeps a silent response from handing roundedUp a zero, whose logarithm is
    // minus infinity.
    const auto peak = juce::jmax (1.0e-6f, ir.getMagnitude (0, numSamples));
    // Leaves 5 % of headroom before rounding: a peak of 0.7 becomes 0.735 and the axis runs from
    // -0.8 to 0.8.
    const auto limit = roundedUp (peak * 1.05);
    const Scale x { 0.0, endSeconds, plot.getX(), plot.getRight() };
    // The bottom edge comes first because pixel rows count downwards while amplitude grows
    // upwards.
    const Scale y { -limit, limit, plot.getBottom(), plot.getY() };

    const auto amplitudeTicks = linearTicks (-limit, limit, 8);
    drawVerticalAxis (g, plot, y, "Amplitude", amplitudeTicks,
                      [&] (double v) { return formatTick (v, amplitudeTicks.size() > 1 ? amplitudeTicks[1] - amplitudeTicks[0] : 1.0); });
    const auto timeTicks = linearTicks (0.0, endSeconds, 10);
    drawHorizontalAxis (g, plot, x, "Time (s)", timeTicks, [&] (double v) { return formatTick (v, timeTicks.size() > 1 ? timeTicks[1] : 1.0); });

    // One vertical stroke per pixel column from the column's lowest to highest sample.
    const juce::Colour colours[] { Palette::left, Palette::right };
    // Counts down so that the left channel is painted last, over the more transparent right one. A
    // mono response starts at channel 0.
    for (int channel = juce::jmin (2, ir.getNumChannels()) - 1; channel >= 0; --channel)
    {
        g.setColour (colours[channel].withAlpha (channel == 0 ? 0.9f : 0.75f));
        const auto* samples = ir.getReadPointer (channel);
        for (auto px = (int) plot.getX(); px < (int) plot.getRight(); ++px)
        {
            // The first column may start a fraction of a pixel left of time zero, hence the clamp
            // to sample 0.
            const auto begin = juce::jmax (0, (int) (x.unmap ((float) px) * picture.sampleRate));
            // At least one sample per column, even when the span holds fewer samples than the plot
            // has pixels; otherwise the range searched below would be empty.
            const auto end = juce::jmin (numSamples, juce::jmax (begin + 1, (int) (x.unmap ((float) px + 1.0f) * picture.sampleRate)));
            if (begin >= numSamples)
                break;
            const auto range = juce::FloatVectorOperations::findMinAndMax (samples + begin, end - begin);
            const auto top = y.map (range.getEnd()), bottom = y.map (range.getStart());
            // A stretch of equal samples has no height, so it is widened to one pixel to keep
            // silence visible as a line.
            g.fillRect (juce::Rectangle<float> ((float) px, top, 1.0f, juce::jmax (1.0f, bottom - top)));
        }
    }

    // Legend.
    g.setFont (font (15.0f));
    const juce::String names[] { "Left", "Right" };
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto row = juce::Rectangle<float> (plot.getRight() - 110.0f, plot.getY() + 10.0f + 24.0f * channel, 100.0f, 20.0f);
        g.setColour (colours[channel]);
        // Taking 8 pixels off the top and bottom of a 20 pixel row leaves a bar 4 pixels high.
        g.fillRect (row.withWidth (18.0f).reduced (0.0f, 8.0f));
        g.setColour (Palette::axisText);
        g.drawText (names[channel], row.withTrimmedLeft (26.0f), juce::Justification::centredLeft);
    }
}

void drawDecayCurve (juce::Graphics& g, juce::Rectangle<float> area, const AnalysisPicture& picture, double endSeconds)
{
    const auto plot = drawPanel (g, area, "Energy decay (Schroeder integration)");
    const auto& decay = *picture.decay;
    constexpr double floorDb = -80.0;
    const Scale x { 0.0, endSeconds, plot.getX(), plot.getRight() };
    const Scale y { floorDb, 0.0, plot.getBottom(), plot.getY() };

    drawVerticalAxis (g, plot, y, "Level (dB)", linearTicks (floorDb, 0.0, 8), [] (double v) { return juce::String ((int) v); });
    const auto timeTicks = linearTicks (0.0, endSeconds, 10);
    drawHorizontalAxis (g, plot, x, "Time (s)", timeTicks, [&] (double v) { return formatTick (v, timeTicks.size() > 1 ? timeTicks[1] : 1.0); });

    // Set after the axes are drawn, since their labels lie outside the plot and would be cut off.
    // It holds to the end of the function and trims the curve and the fitted line, which can both
    // run past the plot's edges.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (plot.toNearestInt());

    // The fit's range of levels.
    g.setColour (Palette::fitBand);
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (plot.getX(), y.map (decay.fitTopDb), plot.getRight(), y.map (decay.fitBottomDb)));

    juce::Path curve;
    const auto numSamples = juce::jmin ((int) decay.levelDb.size(), (int) (endSeconds * picture.sampleRate));
    for (auto px = (int) plot.getX(); px < (int) plot.getRight(); ++px)
    {
        const auto i = (int) (x.unmap ((float) px) * picture.sampleRate);
        if (i >= numSamples)
            break;
        // Levels are held at -90 dB, 10 below the axis. The curve then leaves through the bottom
        // edge and is clipped there, and a level of minus infinity still gives a usable
        // coordinate.
        const auto py = y.map (juce::jmax (floorDb - 10.0, (double) decay.levelDb[(size_t) i]));
        if (px == (int) plot.getX())
            curve.startNewSubPath ((float) px, py);
        else
            curve.lineTo ((float) px, py);
    }
    g.setColour (Palette::decay);
    g.strokePath (curve, juce::PathStrokeType (2.5f));

    // A T60 of zero means there is no fit to draw; the division below also relies on a slope that
    // isn't zero.
    if (decay.t60 > 0.0)
    {
        // The fitted line, extrapolated to -60 dB below its start.
        const auto lineAt = [&] (double t) { return decay.interceptDb + decay.slopeDbPerSecond * t; };
        // Solves the line for -60 dB on the axis. With an intercept of -1 dB and a slope of -29.5
        // dB per second this is 59 / 29.5 = 2.0 s, slightly less than the 60 / 29.5 = 2.03 s that
        // the slope alone would give.
        const auto t60End = (decay.interceptDb + 60.0) / -decay.slopeDbPerSecond;
        juce::Path fit;
        fit.startNewSubPath (x.map (0.0), y.map (lineAt (0.0)));
        fit.lineTo (x.map (t60End), y.map (lineAt (t60End)));
        juce::Path dashed;
        const float dashes[] { 10.0f, 6.0f };
        // The dashes come back as closed outlines, 10 pixels drawn and 6 skipped, which is why
        // they are filled below and not stroked.
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, fit, dashes, 2);
        g.setColour (Palette::fit);
        g.fillPath (dashed);
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre ({ x.map (t60End), y.map (lineAt (t60End)) }));
    }

    // The reading, boxed in the top right corner.
    const auto box = juce::Rectangle<float> (plot.getRight() - 300.0f, plot.getY() + 12.0f, 288.0f, 70.0f);
    // Painted over the curve and nearly opaque, so the text stays readable where the two overlap.
    g.setColour (Palette::background.withAlpha (0.85f));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (Palette::fit);
    g.setFont (font (26.0f, true));
    g.drawText (decay.t60 > 0.0 ? "T60 = " + juce::String (decay.t60, 2) + " s" : juce::String ("T60: no -35 dB reached"),
                box.withTrimmedLeft (14.0f).removeFromTop (40.0f), juce::Justification::centredLeft);
    g.setColour (Palette::axisText);
    g.setFont (font (14.5f));
    g.drawText ("line fitted from " + juce::String ((int) decay.fitTopDb) + " to " + juce::String ((int) decay.fitBottomDb)
                    + " dB, extrapolated",
                box.withTrimmedLeft (14.0f).withTrimmedTop (40.0f).withTrimmedBottom (8.0f), juce::Justification::centredLeft);
}

/** Dark blue through purple and orange to pale yellow: loudness reads as brightness. */
juce::Colour heat (float position)
{
    static const juce::Colour stops[] { juce::Colour (0xff06071a), juce::Colour (0xff2a1060), juce::Colour (0xff6a1b7a),
                                        juce::Colour (0xffb3305f), juce::Colour (0xffe8663a), juce::Colour (0xfff9b43c),
                                        juce::Colour (0xfffcf5b0) };
    constexpr int last = (int) std::size (stops) - 1;
    // Spreads 0 to 1 over the six gaps between the seven stops: 0.75 becomes 4.5, halfway between
    // stops 4 and 5. Out of range input takes the nearest end colour.
    position = juce::jlimit (0.0f, 1.0f, position) * (float) last;
    // Position 1.0 becomes 6.0, which would make index + 1 run past the array. Held at 5, it
    // blends fully into the last stop instead.
    const auto index = juce::jmin (last - 1, (int) position);
    return stops[index].interpolatedWith (stops[index + 1], position - (float) index);
}

void drawSpectrogram (juce::Graphics& g, juce::Rectangle<float> area, const AnalysisPicture& picture, double endSeconds)
{
    auto plot = drawPanel (g, area, "Spectrogram of the response");
    // The bar and the gap beside it must be cut off before the scales are built, because x, the
    // axes and the pixel image all take their size from what is left of `plot`.
    const auto colourBar = plot.removeFromRight (22.0f);
    plot.removeFromRight (82.0f);

    const auto& spectrogram = *picture.spectrogram;
    constexpr float rangeDb = 100.0f;
    // Nothing exists above half the sample rate: at 32000 Hz the axis ends at 16000, at 48000 Hz
    // it ends at 20000.
    const auto topHz = juce::jmin (20000.0, picture.sampleRate * 0.5);
    const Scale x { 0.0, endSeconds, plot.getX(), plot.getRight() };
    const Scale y { 20.0, topHz, plot.getBottom(), plot.getY(), true };

    // One pixel at a time, the level read between the two nearest bins and frames.
    juce::Image pixels (juce::Image::RGB, (int) plot.getWidth(), (int) plot.getHeight(), false);
    for (int row = 0; row < pixels.getHeight(); ++row)
    {
        // The half pixel reads the frequency at the row's centre, not at its upper edge.
        const auto hz = y.unmap (plot.getY() + (float) row + 0.5f);
        // Stopping just short of the last bin keeps bin + 1 valid: with 1025 bins the limit is
        // 1023.999, so the pair is 1023 and 1024. This needs at least two bins, and the frames
        // below follow the same rule.
        const auto binPosition = juce::jlimit (0.0, (double) spectrogram.numBins - 1.001, hz / spectrogram.binHz);
        const auto bin = (int) binPosition;
        const auto binFraction = (float) (binPosition - bin);
        for (int column = 0; column < pixels.getWidth(); ++column)
        {
            const auto seconds = x.unmap (plot.getX() + (float) column + 0.5f);
            // Times past the last frame stay at the limit and so repeat practically that frame's
            // level.
            const auto framePosition = juce::jlimit (0.0, (double) spectrogram.numFrames - 1.001, seconds / spectrogram.hopSeconds);
            const auto frame = (int) framePosition;
            const auto frameFraction = (float) (framePosition - frame);
            // Blends the two neighbouring bins within one frame; the line after it blends two such
            // results across time. Both steps work on decibels, not on energy.
            const auto level = [&] (int f)
            { return spectrogram.at (f, bin) + binFraction * (spectrogram.at (f, bin + 1) - spectrogram.at (f, bin)); };
            const auto db = level (frame) + frameFraction * (level (frame + 1) - level (frame));
            // 0 dB maps to 1, the brightest colour, and -50 dB to 0.5. At -100 dB and below, heat
            // clamps to the darkest.
            pixels.setPixelAt (column, row, heat (1.0f + db / rangeDb));
        }
    }
    const juce::Array<double> hzTicks { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 };
    // Ticks above the top of the axis would land outside the plot, so a 32000 Hz response loses
    // its 20000 label.
    juce::Array<double> shown;
    for (const auto hz : hzTicks)
        if (hz <= topHz)
            shown.add (hz);
    drawVerticalAxis (g, plot, y, "Frequency (Hz)", shown, [] (double v) { return formatHz (v); });
    const auto timeTicks = linearTicks (0.0, endSeconds, 14);
    drawHorizontalAxis (g, plot, x, "Time (s)", timeTicks, [&] (double v) { return formatTick (v, timeTicks.size() > 1 ? timeTicks[1] : 1.0); });

    // Over the axes' grid lines: they would hide the picture's detail.
    g.drawImageAt (pixels, (int) plot.getX(), (int) plot.getY());
    // The image has just covered the plot's border, so it is drawn again.
    g.setColour (Palette::grid);
    g.drawRect (plot, 1.0f);

    for (int row = 0; row < (int) colourBar.getHeight(); ++row)
    {
        // Uses the same heat function as the picture, with 1.0 at the top row, so bar and picture
        // can't drift apart.
        g.setColour (heat (1.0f - (float) row / colourBar.getHeight()));
        g.fillRect (colourBar.getX(), colourBar.getY() + (float) row, colourBar.getWidth(), 1.0f);
    }
    g.setFont (font (15.0f));
    g.setColour (Palette::axisText);
    for (int db = 0; db >= -(int) rangeDb; db -= 20)
    {
        const auto py = colourBar.getY() + colourBar.getHeight() * (float) -db / rangeDb;
        g.drawText (juce::String (db), juce::Rectangle<float> (colourBar.getRight() + 6.0f, py - 10.0f, 50.0f, 20.0f),
                    juce::Justification::centredLeft);
    }
    g.drawText ("dB", juce::Rectangle<float> (colourBar.getX() - 10.0f, colourBar.getY() - 26.0f, 44.0f, 20.0f), juce::Justification::centred);
}

/** The span of time worth showing: until the energy has fallen 75 dB, and at least the T60. */
double displayedSeconds (const AnalysisPicture& picture)
{
    const auto& decay = *picture.decay;
    const auto available = decay.levelDb.size() / picture.sampleRate;
    // The factor leaves a tenth of room after the T60 point. The 0.1 s minimum keeps the span
    // above zero when there is no T60 and the level drops at once.
    const auto wanted = juce::jmax (decay.timeAt (-75.0f), decay.t60 * 1.1, 0.1);
    const auto step = niceStep (wanted, 8);
    // Rounds up to a whole tick: 2.2 s wanted with a step of 0.5 gives 2.5 s. The cap comes last,
    // so the axis never outlasts the decay data, even if that cuts a tick short.
    return juce::jmin (available, std::ceil (wanted / step) * step);
}
} // namespace

// The three pointers in `picture` must be set and stay valid for the call, as the panels read
// through them directly. The picture's data is not modified.
juce::Image drawAnalysis (const AnalysisPicture& picture)
{
    juce::Image image (juce::Image::RGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    g.fillAll (Palette::background);

    auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) imageWidth, (float) imageHeight).reduced (28.0f, 20.0f);

    auto header = area.removeFromTop (96.0f);
    g.setColour (Palette::title);
    g.setFont (font (34.0f, true));
    g.drawText (juce::String::fromUTF8 ("Quellar Room  \xe2\x80\x94  ") + picture.title, header.removeFromTop (50.0f), juce::Justification::centredLeft);
    g.setColour (Palette::axisText);
    g.setFont (font (18.0f));
    g.drawText (picture.settings, header, juce::Justification::centredLeft);

    const auto endSeconds = displayedSeconds (picture);
    auto top = area.removeFromTop (470.0f);
    // Half of 1544 less 10 is 762; after the 20 pixel gap the decay panel gets the same 762.
    drawImpulseResponse (g, top.removeFromLeft (top.getWidth() * 0.5f - 10.0f), picture, endSeconds);
    top.removeFromLeft (20.0f);
    drawDecayCurve (g, top, picture, endSeconds);

    area.removeFromTop (20.0f);
    // Taken off before the spectrogram, which fills whatever remains of `area`.
    auto footer = area.removeFromBottom (26.0f);
    drawSpectrogram (g, area, picture, endSeconds);

    g.setColour (Palette::axisText.withAlpha (0.7f));
    g.setFont (font (14.0f));
    g.drawText (juce::String::fromUTF8 ("A one-sample impulse on both channels, rendered by quellar-render through the VST3 bundle \xc2\xb7 "
                                        "levels relative to the response's total energy (decay) and loudest bin (spectrogram)"),
                footer, juce::Justification::centredRight);
    return image;
}
