#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quellar::test
{
/** How sharp a picture is: the share of its luminance's varying energy that lies above half its
    Nyquist frequency, measured as what a 2 x 2 block average removes. A picture stretched up to
    twice its size or more has almost none; one drawn at its size keeps its edges' share. */
inline double highFrequencyShare (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto luma = [&pixels] (int x, int y)
    {
        const auto c = pixels.getPixelColour (x, y);
        return 0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue();
    };

    const auto width = pixels.width & ~1, height = pixels.height & ~1;
    double sum = 0.0, sumOfSquares = 0.0, detail = 0.0;
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2)
        {
            const double block[] { luma (x, y), luma (x + 1, y), luma (x, y + 1), luma (x + 1, y + 1) };
            const auto mean = (block[0] + block[1] + block[2] + block[3]) * 0.25;
            for (const auto value : block)
            {
                sum += value;
                sumOfSquares += value * value;
                detail += (value - mean) * (value - mean);
            }
        }

    const auto count = (double) width * height;
    const auto variance = sumOfSquares - sum * sum / count;
    return variance > 0.0 ? detail / variance : 0.0;
}

/** The picture stretched to a size, with JUCE's best resampling (how a picture too small for its
    screen is shown). */
inline juce::Image stretched (const juce::Image& image, int width, int height)
{
    return image.rescaled (width, height, juce::Graphics::highResamplingQuality);
}
/** The editor's top bar (the wordmark, the title and the page link) on a screen at `scale`: the
    part of the window that only the page picture draws, so it shows how sharp the picture is. */
inline juce::Image topBarOf (const juce::Image& screen, float scale)
{
    return screen.getClippedImage ({ 0, 0, screen.getWidth(), juce::roundToInt (52.0f * scale) });
}
} // namespace quellar::test
