/*
 * Builds two Markdown tables from the parameter and room data, so a changed value shows up when
 * they are made again. Both public functions start with header() and append one row() per entry.
 * Values pass through parameterValueText() in both, which keeps the number format alike, and
 * roomValue() links a parameter ID to the preset field that holds its setting.
 */
#include "ManualTables.h"
#include "EditorKey.h"
#include "ParameterUnits.h"
#include "RoomPresets.h"

using namespace quellar;

namespace
{
juce::String row (const juce::StringArray& cells) { return "| " + cells.joinIntoString (" | ") + " |\n"; }

// Headings A and B give "| A | B |" and then "|---|---|", the rule line that makes Markdown read
// the text as a table.
juce::String header (const juce::StringArray& headings)
{
    juce::StringArray rule;
    for (int i = 0; i < headings.size(); ++i)
        rule.add ("---");
    return row (headings) + "|" + rule.joinIntoString ("|") + "|\n";
}

juce::String withUnit (const juce::String& heading, const char* paramId) { return heading + " (" + parameterUnit (paramId) + ")"; }

float roomValue (const RoomPreset& room, const char* paramId)
{
    // The IDs are compared as text through juce::String; comparing two char pointers would compare
    // addresses.
    for (const auto& column : presetColumns)
        if (juce::String (column.paramId) == paramId)
            return room.*(column.value);
    jassertfalse; // not a value rooms set
    return 0.0f;
}

juce::String defaultText (const ParameterSpec& spec)
{
    const auto text = parameterValueText (spec.defaultValue);
    if (spec.choices == ChoiceList::none)
        return text;
    // The default of a choice is an index counted from 0, so a default of 2 is followed by the
    // third item's name.
    return text + " (" + choiceItems (spec.choices)[(int) spec.defaultValue] + ")";
}
} // namespace

juce::String parameterTableMarkdown()
{
    auto text = header ({ "Host name", "ID", "Range", "Default", "Unit", "In the editor" });
    for (const auto& spec : parameterTable)
        text << row ({ spec.name, "`" + juce::String (spec.id) + "`", parameterValueText (spec.minimum) + " to " + parameterValueText (spec.maximum),
                       defaultText (spec), parameterUnit (spec.id), editorPlaceOf (spec.id) });
    return text;
}

juce::String roomTableMarkdown()
{
    struct Column
    {
        const char* heading;
        const char* paramId;
    };
    const Column columns[] {
        { "Decay", ParamID::decay },           { "Size", ParamID::roomSize },
        { "Width", ParamID::width },           { "Pre-delay", ParamID::preDelay },
        { "Diffusion", ParamID::diffusion },   { "High damping", ParamID::dampingHiFreq },
        { "EQ low cut", ParamID::eqLoCut },    { "EQ high cut", ParamID::eqHiCut },
    };

    juce::StringArray headings { "#", "Room" };
    for (const auto& column : columns)
        headings.add (withUnit (column.heading, column.paramId));
    auto text = header (headings);

    // The # column shows the table index, so the first room is 0.
    for (size_t i = 0; i < RoomPresets.size(); ++i)
    {
        juce::StringArray cells { juce::String (i), RoomPresets[i].name };
        for (const auto& column : columns)
            cells.add (parameterValueText (roomValue (RoomPresets[i], column.paramId)));
        text << row (cells);
    }
    return text;
}
