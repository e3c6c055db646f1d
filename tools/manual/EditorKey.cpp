/*
 * Builds the numbered list of controls on one editor page from the layout tables, and searches
 * those same lists to say where a parameter appears. Numbers come purely from the order in which
 * editorItems adds entries, so adding or moving a row in the layout table renumbers everything
 * after it.
 */
#include "EditorKey.h"

using namespace quellar;

namespace
{
juce::Rectangle<float> toRectangle (const layout::DesignRect& r) { return { r.x, r.y, r.w, r.h }; }

/** The page switch is placed in window pixels; the pictures are drawn at twice that. */
juce::Rectangle<float> toPicture (const int (&r)[4]) { return juce::Rectangle<int> (r[0], r[1], r[2], r[3]).toFloat() * 2.0f; }

// Tests the centre of the control rather than its whole area, so one that overhangs its frame
// still counts as inside. The first matching frame in table order wins; no match gives an empty
// string.
juce::String panelAround (layout::Page page, juce::Rectangle<float> area)
{
    const auto find = [&area] (const auto& frames)
    {
        for (const auto& frame : frames)
            if (toRectangle (frame.area).contains (area.getCentre()))
                return juce::String (frame.caption);
        return juce::String();
    };
    return page == layout::Page::front ? find (layout::frontFrames) : find (layout::advancedFrames);
}
} // namespace

std::vector<EditorItem> editorItems (layout::Page page)
{
    std::vector<EditorItem> items;
    // The size is read before the push, so the first item gets 1.
    const auto add = [&] (const char* paramId, juce::String name, juce::Rectangle<float> area)
    { items.push_back ({ (int) items.size() + 1, paramId, std::move (name), panelAround (page, area), area }); };

    // The selector and the page switch are the editor's own members, not rows of its table.
    if (page == layout::Page::front)
        add (ParamID::verbAlgo, "Room selector", toRectangle (layout::roomSelector));

    for (const auto& control : layout::controls)
        if (control.page == page)
            add (control.paramId, control.caption, toRectangle (control.control));

    // A button at { 10, 20, 30, 40 } becomes { 20, 40, 60, 80 } here.
    add (ParamID::pageNum, "Page arrow", toPicture (page == layout::Page::front ? layout::pageButtonFront : layout::pageButtonAdvanced));
    return items;
}

juce::String pageName (layout::Page page) { return choiceItems (ChoiceList::pages)[page == layout::Page::front ? 0 : 1]; }

juce::String editorPlaceOf (const char* paramId)
{
    // A parameter with several controls lists them all, as in "Front 4, Advanced 2".
    juce::StringArray places;
    for (const auto page : { layout::Page::front, layout::Page::advanced })
        for (const auto& item : editorItems (page))
            if (juce::String (item.paramId) == paramId)
                places.add (pageName (page) + " " + juce::String (item.number));
    return places.isEmpty() ? juce::String ("host only") : places.joinIntoString (", ");
}
