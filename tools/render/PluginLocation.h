#pragma once

#include <juce_core/juce_core.h>

/** The bundle to load when --plugin is not given: the build tree's when this tool runs from the
    build tree; else the one installed with this tool (beside it or in ../lib/vst3), in ~/.vst3,
    /usr/local/lib/vst3 or /usr/lib/vst3; finally the build tree's. */
juce::File findDefaultBundle();
