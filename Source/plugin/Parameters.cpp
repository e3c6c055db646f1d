/*
 * Builds the plug-in's parameter layout from parameterTable and supplies the item lists for its
 * choice parameters. Room names are taken from RoomPresets in table order, so an item's index is
 * its preset's position there, and reordering that table changes which room an index selects.
 */
#include "Parameters.h"
#include "RoomPresets.h"

namespace quellar
{

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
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

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayoutFromTable()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterTable)
    {
        // The second value is JUCE's version hint for the parameter.
        const juce::ParameterID id { spec.id, 1 };

        // A choice takes its default as an item index, cast from float; its minimum and maximum
        // are not read.
        if (spec.choices == ChoiceList::none)
            layout.add (std::make_unique<juce::AudioParameterFloat> (id, spec.name,
                                                                     juce::NormalisableRange<float> (spec.minimum, spec.maximum),
                                                                     spec.defaultValue));
        else
            layout.add (std::make_unique<juce::AudioParameterChoice> (id, spec.name, choiceItems (spec.choices),
                                                                      (int) spec.defaultValue));
    }

    return layout;
}

} // namespace quellar
