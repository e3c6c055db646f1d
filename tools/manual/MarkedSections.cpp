/*
 * Finds a named block between two HTML comment markers in a Markdown text and reads it, replaces
 * it or compares it with a fresh one. section() and withSection() share find(), so both accept and
 * refuse the same documents. The functions work on strings and return new ones; the caller's
 * document stays as it was.
 */
#include "MarkedSections.h"

namespace marked
{
namespace
{
struct Span
{
    int start, end; // of the text between the markers
};

std::optional<Span> find (const juce::String& document, const juce::String& name)
{
    const auto begin = document.indexOf (beginMarker (name));
    if (begin < 0)
        return std::nullopt;
    const auto lineEnd = document.indexOfChar (begin, '\n');
    const auto end = document.indexOf (begin, endMarker (name));
    // A missing end marker gives -1, which is also below lineEnd, so one test covers that and an
    // end marker on the begin marker's own line.
    if (lineEnd < 0 || end < lineEnd)
        return std::nullopt;
    // With the two marker lines adjacent, start equals end and the section is empty text, not
    // nothing.
    return Span { lineEnd + 1, end };
}
} // namespace

juce::String beginMarker (const juce::String& name) { return "<!-- quellar_manual " + name + ": begin -->"; }
juce::String endMarker (const juce::String& name) { return "<!-- quellar_manual " + name + ": end -->"; }

std::optional<juce::String> section (const juce::String& document, const juce::String& name)
{
    if (const auto span = find (document, name))
        return document.substring (span->start, span->end);
    return std::nullopt;
}

std::optional<juce::String> withSection (const juce::String& document, const juce::String& name, const juce::String& text)
{
    if (const auto span = find (document, name))
        return document.replaceSection (span->start, span->end - span->start, text);
    return std::nullopt;
}

juce::String firstDifference (const juce::String& expected, const juce::String& found)
{
    if (expected == found)
        return {};
    const auto expectedLines = juce::StringArray::fromLines (expected);
    const auto foundLines = juce::StringArray::fromLines (found);
    // StringArray returns an empty string past its end, so the size tests are what tell a missing
    // line from an empty one.
    for (int i = 0; i < juce::jmax (expectedLines.size(), foundLines.size()); ++i)
        if (expectedLines[i] != foundLines[i] || i >= expectedLines.size() || i >= foundLines.size())
            return "line " + juce::String (i + 1) + " of the section\n  the code gives: " + (i < expectedLines.size() ? expectedLines[i] : "(nothing)")
                   + "\n  the file has:   " + (i < foundLines.size() ? foundLines[i] : "(nothing)");
    // Reached when the texts differ but their lines do not, as with \r\n against \n, since
    // fromLines() drops the line breaks.
    return "the line endings differ";
}
} // namespace marked
