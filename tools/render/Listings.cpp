/*
 * Builds two plain-text tables, one from the factory rooms and one from the parameter table, each
 * with a header line, one row per entry and a closing hint. Header and rows repeat the same column
 * widths, so a width changed in one must be changed in the other.
 */
#include "Listings.h"
#include "ParameterUnits.h"
#include "Parameters.h"
#include "RoomPresets.h"

namespace
{
// Pads but never cuts: text longer than the width stays whole and pushes the rest of its row
// right.
juce::String column (const juce::String& text, int width) { return text.paddedRight (' ', width); }
} // namespace

juce::String roomListing()
{
    juce::String text = column ("#", 4) + column ("room", 18) + column ("decay s", 9) + column ("size %", 8) + column ("width %", 9)
                        + column ("pre-delay ms", 14) + column ("diffusion %", 13) + "high damping Hz\n";
    for (size_t i = 0; i < quellar::RoomPresets.size(); ++i)
    {
        const auto& room = quellar::RoomPresets[i];
        text << column (juce::String (i), 4) << column (room.name, 18) << column (parameterValueText (room.decay), 9) << column (parameterValueText (room.roomSize), 8)
             << column (parameterValueText (room.width), 9) << column (parameterValueText (room.preDelay), 14) << column (parameterValueText (room.diffusion), 13)
             << parameterValueText (room.dampingHiFreq) << "\n";
    }
    return text + "Choose one with --preset NAME or --preset NUMBER; --set values apply after it.\n";
}

juce::String parameterListing()
{
    juce::String text = column ("ID", 15) + column ("name", 13) + column ("range", 18) + column ("default", 9) + "unit\n";
    for (const auto& spec : quellar::parameterTable)
    {
        // Both limits are joined before padding, so they share one column that starts at character
        // 28, after 15 + 13.
        text << column (spec.id, 15) << column (spec.name, 13) << column (parameterValueText (spec.minimum) + " .. " + parameterValueText (spec.maximum), 18)
             << column (parameterValueText (spec.defaultValue), 9) << parameterUnit (spec.id) << "\n";
    }
    return text + "Set one with --set ID=VALUE in that unit, e.g. --set mix=30 (the default 100 is fully wet).\n";
}
