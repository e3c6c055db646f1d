#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>


namespace quellar
{

/** The loudest sample the processor can put out, whatever its settings and input. Input is
    limited to +-maximumInputLevel, and the dry path meets only the input and output gains: at
    most that level times both largest gains (about 251,000). The wet path is clipped to +-1.1 in
    the reverb and trimmed by 9 dB before its EQ, focus, air and warmth, so it stays orders of
    magnitude below; the mix crossfades the two and cannot exceed the louder. A hair on top covers
    the float rounding of the product. */
inline float loudestPossibleOutput()
{
    return maximumInputLevel * juce::Decibels::decibelsToGain (parameterSpec (ParamID::inputGain).maximum)
           * juce::Decibels::decibelsToGain (parameterSpec (ParamID::outputGain).maximum) * 1.001f;
}

/** Builds the 27 host parameters from the table, in table order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayoutFromTable();

} // namespace quellar
