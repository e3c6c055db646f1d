#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The parts of a Markdown file this tool keeps: the lines between
        <!-- quellar_manual NAME: begin -->
        <!-- quellar_manual NAME: end -->
    Everything outside the markers belongs to the writer and is never touched. */
namespace marked
{
juce::String beginMarker (const juce::String& name);
juce::String endMarker (const juce::String& name);

/** The text between the markers of `name` (from the line after the first to the second), or
    nothing when the document lacks one of them or has them out of order. */
std::optional<juce::String> section (const juce::String& document, const juce::String& name);

/** The document with the text between the markers of `name` replaced. */
std::optional<juce::String> withSection (const juce::String& document, const juce::String& name, const juce::String& text);

/** Empty when `found` equals `expected`; else the first line that differs, both ways. */
juce::String firstDifference (const juce::String& expected, const juce::String& found);
} // namespace marked
