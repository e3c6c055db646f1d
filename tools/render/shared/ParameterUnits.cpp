/*
 * Supplies the text that goes beside a parameter: its unit, looked up by ID, and its value,
 * shortened when it is whole.
 */
#include "ParameterUnits.h"
#include "Parameters.h"

#include <cmath>
#include <map>

juce::String parameterUnit (const juce::String& paramId)
{
    using namespace quellar::ParamID;
    // Built on the first call and kept, so later calls only search it.
    static const std::map<juce::String, juce::String> units {
        { verbAlgo, "room" },       { focusStrength, "%" }, { focusRecovery, "ms" }, { preDelay, "ms" },
        { decay, "s" },             { diffusion, "%" },     { colorAir, "%" },       { colorWarmth, "%" },
        { roomSize, "%" },          { width, "%" },         { dampingHiFreq, "Hz" }, { dampingHiMult, "x" },
        { dampingLoFreq, "Hz" },    { dampingLoMult, "x" }, { modRate, "Hz" },       { modDepth, "%" },
        { eqHiCut, "Hz" },          { eqLoCut, "Hz" },      { earlySend, "gain" },   { earlyLvl, "gain" },
        { lateLvl, "gain" },        { inHiCut, "Hz" },      { inLoCut, "Hz" },       { inputGain, "dB" },
        { mix, "% wet" },           { outputGain, "dB" },   { pageNum, "page" },
    };
    // find, unlike operator[], adds nothing for an unknown ID, which gets an empty string.
    const auto found = units.find (paramId);
    return found != units.end() ? found->second : juce::String();
}

juce::String parameterValueText (float value)
{
    // 12.0 becomes "12", while 0.5 keeps its decimals.
    return value == std::floor (value) ? juce::String ((int) value) : juce::String (value);
}
