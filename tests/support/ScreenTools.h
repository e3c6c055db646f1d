#pragma once

// The display as a user meets an editor: what the screen shows, and a click of the mouse.
#include <juce_graphics/juce_graphics.h>

namespace quellar::test
{
/** What the display shows in `area` (physical pixels), read from the X server. */
juce::Image grabScreen (juce::Rectangle<int> area);

/** A left click at a point of the display, made by the X server as if from the mouse. */
void clickAt (juce::Point<int> point);
} // namespace quellar::test
