#pragma once

#include <juce_core/juce_core.h>

/** The bundle to load when --plugin is not given: the one built beside this tool when it runs from
    its build folder; else the one installed with it (beside it or in ../lib/vst3), in ~/.vst3,
    /usr/local/lib/vst3 or /usr/lib/vst3; finally the build folder's place, for the error to name. */
juce::File findDefaultBundle();
