#pragma once

#include <juce_graphics/juce_graphics.h>

/** A font of `typeface` with the classic metrics the editor's pictures and captions were laid out
    with; JUCE 8 gives them only on request. */
inline juce::Font classicFont (juce::Typeface::Ptr typeface, float height, float extraKerning)
{
#if JUCE_MAJOR_VERSION >= 8
    juce::Font font { juce::FontOptions { typeface }.withMetricsKind (juce::TypefaceMetricsKind::legacy) };
#else
    juce::Font font { typeface };
#endif
    font.setHeight (height);
    font.setExtraKerningFactor (extraKerning);
    return font;
}
