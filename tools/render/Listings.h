#pragma once

#include <juce_core/juce_core.h>

/** --list-rooms: the factory rooms with their main settings, one a line. */
juce::String roomListing();

/** --list-params: every parameter with its ID, name, range, default and unit, one a line. */
juce::String parameterListing();
