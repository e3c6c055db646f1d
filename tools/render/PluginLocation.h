#pragma once

#include <juce_core/juce_core.h>

/** The bundle to load when --plugin is not given: the build tree's when this tool runs from the
    build tree, else the one installed next to this tool, in ~/.vst3, or finally the build tree's. */
juce::File findDefaultBundle();
