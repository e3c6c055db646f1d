#pragma once

#include <juce_core/juce_core.h>

/** The manual's tables, in Markdown, read from the code's own tables. */

/** Every parameter: host name, ID, range, default, unit and where the editor shows it. */
juce::String parameterTableMarkdown();

/** Every factory room with the values that tell rooms apart. */
juce::String roomTableMarkdown();
