#pragma once

#include <juce_core/juce_core.h>

/** The unit of a parameter's plain value ("ms", "Hz", "% wet"...), by parameter ID; empty for an
    ID without one. The parameter table carries no units yet; this lookup holds them until it does. */
juce::String parameterUnit (const juce::String& paramId);

/** A parameter's plain value as the listings show it: whole numbers without decimals. */
juce::String parameterValueText (float value);
