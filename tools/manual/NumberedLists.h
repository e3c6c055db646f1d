#pragma once

#include "EditorKey.h"

/** The manual's numbered list under a page's picture ("3. **Recovery** (FOCUS): ...") names the
    picture's callouts: item n names callout n, by its name in bold. */
namespace numbered
{
/** Empty when the numbered list between the picture `pictureFile` and the next heading names the
    page's callouts in order; else the first difference. */
juce::String listDifference (const juce::String& document, const juce::String& pictureFile, quellar::layout::Page page);
} // namespace numbered
