/*
 * Checks that the numbered list below a picture in a Markdown text matches the editor's items for
 * that page. listDifference() finds the picture line, gathers numbers and bold names through
 * listItem() up to the next heading, and compares them by position with editorItems(). It stops at
 * the first mismatch and returns it as a sentence.
 */
#include "NumberedLists.h"

#include <optional>

namespace numbered
{
namespace
{
/** "3. **Recovery** (FOCUS)..." gives 3 and "Recovery"; any other line nothing. */
std::optional<std::pair<int, juce::String>> listItem (const juce::String& line)
{
    const auto number = line.initialSectionContainingOnly ("0123456789");
    if (number.isEmpty() || ! line.substring (number.length()).startsWith (". **"))
        return std::nullopt;
    const auto rest = line.fromFirstOccurrenceOf (". **", false, false);
    // The bold name has to close on this line; without the test upToFirstOccurrenceOf() would
    // return the whole rest as the name.
    if (! rest.contains ("**"))
        return std::nullopt;
    return std::make_pair (number.getIntValue(), rest.upToFirstOccurrenceOf ("**", false, false));
}
} // namespace

juce::String listDifference (const juce::String& document, const juce::String& pictureFile, quellar::layout::Page page)
{
    const auto lines = juce::StringArray::fromLines (document);
    auto line = 0;
    // The closing parenthesis is part of the match, so a longer file name that merely begins with
    // pictureFile does not count.
    while (line < lines.size() && ! (lines[line].startsWith ("![") && lines[line].contains (pictureFile + ")")))
        ++line;
    if (line == lines.size())
        return "no picture " + pictureFile;

    // The list ends at the next heading; an item's wrapped lines are skipped.
    std::vector<std::pair<int, juce::String>> found;
    for (++line; line < lines.size() && ! lines[line].startsWith ("#"); ++line)
        if (const auto item = listItem (lines[line]))
            found.push_back (*item);

    const auto expected = editorItems (page);
    // Running to the longer list's end catches missing and extra items too: with three expected
    // and two found, the third is compared with "(nothing)".
    for (size_t i = 0; i < juce::jmax (expected.size(), found.size()); ++i)
    {
        const auto wanted = i < expected.size() ? juce::String (expected[i].number) + ". " + expected[i].name : juce::String ("(nothing)");
        const auto written = i < found.size() ? juce::String (found[i].first) + ". " + found[i].second : juce::String ("(nothing)");
        if (wanted != written)
            return "the list under " + pictureFile + " says \"" + written + "\" where the picture has \"" + wanted + "\"";
    }
    return {};
}
} // namespace numbered
