/*
 * Turns each table row into a float or choice parameter, giving the processor the layout its value
 * tree is constructed with.
 */
#include "Parameters.h"

namespace quellar
{

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayoutFromTable()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterTable)
    {
        // The 1 is JUCE's version hint, which Audio Unit builds use when ordering parameters.
        const juce::ParameterID id { spec.id, 1 };

        // A choice takes its range from its item count, not the row's maximum, so the two must
        // agree: 21 rooms, maximum 20. Its default is an item index: 1.0f selects "Classic Room
        // M".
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
