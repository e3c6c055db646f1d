#include "ParameterTable.h"
#include "RoomPresets.h"

namespace quellar
{

static const juce::StringArray& roomPresetNamesList()
{
    // The preset table's names are the selector's items: one list, kept in the table.
    static const juce::StringArray roomPresetNames = []
    {
        juce::StringArray names;
        for (const auto& preset : RoomPresets)
            names.add (preset.name);
        return names;
    }();
    return roomPresetNames;
}

const juce::StringArray& choiceItems (ChoiceList list)
{
    static const juce::StringArray pageNames { "Front", "Advanced" };
    static const juce::StringArray noItems;

    switch (list)
    {
        case ChoiceList::roomPresets: return roomPresetNamesList();
        case ChoiceList::pages:       return pageNames;
        case ChoiceList::none:        break;
    }
    return noItems;
}

} // namespace quellar
