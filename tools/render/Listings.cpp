#include "Listings.h"
#include "ParameterUnits.h"
#include "Parameters.h"
#include "RoomPresets.h"

#include <cmath>

namespace
{
juce::String number (float value) { return value == std::floor (value) ? juce::String ((int) value) : juce::String (value); }

juce::String column (const juce::String& text, int width) { return text.paddedRight (' ', width); }
} // namespace

juce::String roomListing()
{
    juce::String text = column ("#", 4) + column ("room", 18) + column ("decay s", 9) + column ("size %", 8) + column ("width %", 9)
                        + column ("pre-delay ms", 14) + column ("diffusion %", 13) + "high damping Hz\n";
    for (size_t i = 0; i < quellar::RoomPresets.size(); ++i)
    {
        const auto& room = quellar::RoomPresets[i];
        text << column (juce::String (i), 4) << column (room.name, 18) << column (number (room.decay), 9) << column (number (room.roomSize), 8)
             << column (number (room.width), 9) << column (number (room.preDelay), 14) << column (number (room.diffusion), 13)
             << number (room.dampingHiFreq) << "\n";
    }
    return text + "Choose one with --preset NAME or --preset NUMBER; --set values apply after it.\n";
}

juce::String parameterListing()
{
    juce::String text = column ("ID", 15) + column ("name", 13) + column ("range", 18) + column ("default", 9) + "unit\n";
    for (const auto& spec : quellar::parameterTable)
    {
        text << column (spec.id, 15) << column (spec.name, 13) << column (number (spec.minimum) + " .. " + number (spec.maximum), 18)
             << column (number (spec.defaultValue), 9) << parameterUnit (spec.id) << "\n";
    }
    return text + "Set one with --set ID=VALUE in that unit, e.g. --set mix=30 (the default 100 is fully wet).\n";
}
