#pragma once

#include "OutputTarget.h"

#include <juce_graphics/juce_graphics.h>

/** Writes a PNG through a temporary file beside the target; throws std::runtime_error. */
void writePng (const OutputTarget& target, const juce::Image& image);
