/*
 * Writes the parameter table, room names, editor layout and render limits as one JSON text, by
 * joining strings. Small helpers each turn one kind of value into JSON, and list applies such a
 * writer to every item of a table. Since the tables are walked in order, a place in the parameter
 * or room array is also the index that the page's setters and room loader take.
 */
#include "WebTables.h"
#include "EditorLayout.h"
#include "ParameterTable.h"
#include "RenderDefaults.h"
#include "RoomPresets.h"

#include <cstdio>

namespace
{
using namespace quellar;

// Expects zero-terminated text without control characters: quotes and backslashes are escaped, and
// other bytes, UTF-8 included, are copied as they are.
std::string quoted (const char* text)
{
    std::string out = "\"";
    for (const auto* c = text; *c != 0; ++c)
    {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

/** Enough digits that the page reads back the very float. */
std::string number (double value)
{
    char text[32];
    // Nine significant digits tell any two floats apart: 0.1f is written as 0.100000001. The value
    // must be finite, as JSON has no form for infinity or NaN.
    std::snprintf (text, sizeof (text), "%.9g", value);
    return text;
}

std::string rect (float x, float y, float w, float h)
{
    // The page gets position first, then size: x, y, width, height.
    return "[" + number (x) + "," + number (y) + "," + number (w) + "," + number (h) + "]";
}

std::string rect (const layout::DesignRect& r) { return rect (r.x, r.y, r.w, r.h); }
// The reference to an array of exactly four makes the compiler reject any other length.
std::string rect (const int (&r)[4]) { return rect ((float) r[0], (float) r[1], (float) r[2], (float) r[3]); }

template <typename Items, typename Write>
std::string list (const Items& items, Write&& write)
{
    // A length above 1 means an item already follows the bracket, so a comma is due: "[", "[a",
    // "[a,b". This relies on `write` returning non-empty text. No items give "[]".
    std::string out = "[";
    for (const auto& item : items)
        out += (out.size() > 1 ? "," : "") + write (item);
    return out + "]";
}

std::string choices (ChoiceList choiceList)
{
    // A parameter without choices gets a bare null rather than an empty array.
    if (choiceList == ChoiceList::none)
        return "null";
    return list (choiceItems (choiceList), [] (const juce::String& item) { return quoted (item.toRawUTF8()); });
}

const char* kindName (layout::ControlKind kind)
{
    // Without a default case, compilers can warn when a new kind has no name here; the return
    // after the switch covers values outside the enumeration.
    switch (kind)
    {
        case layout::ControlKind::knob:      return "knob";
        case layout::ControlKind::largeKnob: return "largeKnob";
        case layout::ControlKind::linear:    return "linear";
    }
    return "knob";
}
} // namespace

std::string tablesJson()
{
    const auto parameters = list (parameterTable, [] (const ParameterSpec& spec)
                                  {
                                      return "{\"id\":" + quoted (spec.id) + ",\"name\":" + quoted (spec.name)
                                             + ",\"min\":" + number (spec.minimum) + ",\"max\":" + number (spec.maximum)
                                             + ",\"default\":" + number (spec.defaultValue) + ",\"choices\":" + choices (spec.choices) + "}";
                                  });
    const auto rooms = list (RoomPresets, [] (const RoomPreset& room) { return quoted (room.name); });
    // Controls name their parameter by id, not by index, so their order is independent of the
    // parameter table's.
    const auto controls = list (layout::controls, [] (const layout::ControlSpec& control)
                                {
                                    return "{\"id\":" + quoted (control.paramId) + ",\"kind\":" + quoted (kindName (control.kind))
                                           + ",\"page\":" + quoted (control.page == layout::Page::front ? "front" : "advanced")
                                           + ",\"caption\":" + quoted (control.caption) + ",\"suffix\":" + quoted (control.suffix)
                                           + ",\"control\":" + rect (control.control) + ",\"label\":" + rect (control.label) + "}";
                                });
    const auto place = "{\"windowWidth\":" + number (layout::windowWidth) + ",\"windowHeight\":" + number (layout::windowHeight)
                       + ",\"pictureWidth\":" + number (layout::pictureWidth) + ",\"pictureHeight\":" + number (layout::pictureHeight)
                       + ",\"roomSelector\":" + rect (layout::roomSelector) + ",\"pageButtonFront\":" + rect (layout::pageButtonFront)
                       + ",\"pageButtonAdvanced\":" + rect (layout::pageButtonAdvanced) + "}";

    // The two rates are the same bounds WebAudioFile::open enforces, so the page can state the
    // limits that opening a file will apply.
    const auto limits = "{\"maximumInputLevel\":" + number (maximumInputLevel) + ",\"lowestRate\":" + number (renderdefaults::lowestRate)
                         + ",\"highestRate\":" + number (renderdefaults::highestRate) + "}";

    // The pieces built above are already complete JSON values and go in unquoted; quoting them
    // again would turn them into strings.
    return "{\"version\":" + quoted (QUELLAR_VERSION) + ",\"parameters\":" + parameters + ",\"rooms\":" + rooms
           + ",\"controls\":" + controls + ",\"layout\":" + place + ",\"renderOptions\":{\"blockSize\":"
           + number (renderdefaults::blockSize) + ",\"demoRate\":" + number (renderdefaults::demoRate) + "},\"limits\":" + limits + "}";
}
