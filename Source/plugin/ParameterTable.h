#pragma once

#include "ChainLimits.h"

#include <juce_core/juce_core.h>

#include <array>

/** The parameters: their IDs, ranges and defaults, and the items of the choices. The plug-in
    builds its host parameters from it; the editor, the tools and the web page read it. */
namespace quellar
{

/** Parameter IDs: the only way code names a parameter. */
namespace ParamID
{
    inline constexpr const char* verbAlgo      { "verbAlgo" };
    inline constexpr const char* focusStrength { "focusStrength" };
    inline constexpr const char* focusRecovery { "focusRecovery" };
    inline constexpr const char* preDelay      { "preDelay" };
    inline constexpr const char* decay         { "decay" };
    inline constexpr const char* diffusion     { "diffusion" };
    inline constexpr const char* colorAir      { "colorAir" };
    inline constexpr const char* colorWarmth   { "colorWarmth" };
    inline constexpr const char* roomSize      { "roomSize" };
    inline constexpr const char* width         { "width" };
    inline constexpr const char* dampingHiFreq { "dampingHiFreq" };
    inline constexpr const char* dampingHiMult { "dampingHiMult" };
    inline constexpr const char* dampingLoFreq { "dampingLoFreq" };
    inline constexpr const char* dampingLoMult { "dampingLoMult" };
    inline constexpr const char* modRate       { "modRate" };
    inline constexpr const char* modDepth      { "modDepth" };
    inline constexpr const char* eqHiCut       { "eqHiCut" };
    inline constexpr const char* eqLoCut       { "eqLoCut" };
    inline constexpr const char* earlySend     { "earlySend" };
    inline constexpr const char* earlyLvl      { "earlyLvl" };
    inline constexpr const char* lateLvl       { "lateLvl" };
    inline constexpr const char* inHiCut       { "inHiCut" };
    inline constexpr const char* inLoCut       { "inLoCut" };
    inline constexpr const char* inputGain     { "inputGain" };
    inline constexpr const char* mix           { "mix" };
    inline constexpr const char* outputGain    { "outputGain" };
    inline constexpr const char* pageNum       { "pageNum" };
} // namespace ParamID

/** Which item list a choice parameter shows; `none` marks a continuous parameter. */
enum class ChoiceList
{
    none,
    roomPresets,
    pages
};

/** One host-visible parameter. Continuous ranges are linear; a choice's range is its item indices. */
struct ParameterSpec
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    ChoiceList choices = ChoiceList::none;
};

/** Every parameter, in the order hosts list them. */
inline constexpr std::array<ParameterSpec, 27> parameterTable { {
    { ParamID::verbAlgo,      "Algorithm",   0.0f,    20.0f,    1.0f, ChoiceList::roomPresets },
    { ParamID::focusStrength, "Strength",    0.0f,    100.0f,   0.0f },
    { ParamID::focusRecovery, "Recovery",    10.0f,   1200.0f,  150.0f },
    { ParamID::preDelay,      "PreDelay",    0.0f,    maximumPreDelayMs, 0.0f },
    { ParamID::decay,         "Decay",       0.1f,    6.0f,     1.5f },
    { ParamID::diffusion,     "Diffuse",     0.0f,    100.0f,   60.0f },
    { ParamID::colorAir,      "Air",         0.0f,    100.0f,   0.0f },
    { ParamID::colorWarmth,   "Warmth",      0.0f,    100.0f,   0.0f },
    { ParamID::roomSize,      "Space Size",  0.0f,    100.0f,   50.0f },
    { ParamID::width,         "Space Width", 0.0f,    100.0f,   100.0f },
    { ParamID::dampingHiFreq, "Freq",        1000.0f, 20000.0f, 6000.0f },
    { ParamID::dampingHiMult, "Mult",        0.0f,    1.0f,     0.5f },
    { ParamID::dampingLoFreq, "Freq",        20.0f,   1000.0f,  200.0f },
    { ParamID::dampingLoMult, "Mult",        0.0f,    1.0f,     0.3f },
    { ParamID::modRate,       "Rate",        0.02f,   5.0f,     0.2f },
    { ParamID::modDepth,      "Depth",       0.0f,    100.0f,   40.0f },
    { ParamID::eqHiCut,       "HiCut",       1000.0f, highestCutHz, 12000.0f },
    { ParamID::eqLoCut,       "LoCut",       lowestCutHz, 1000.0f, 100.0f },
    { ParamID::earlySend,     "ER Send",     0.0f,    1.0f,     0.7f },
    { ParamID::earlyLvl,      "ER Lvl",      0.0f,    1.0f,     0.7f },
    { ParamID::lateLvl,       "Late Lvl",    0.0f,    1.0f,     0.9f },
    { ParamID::inHiCut,       "In Hi-Cut",   1000.0f, highestCutHz, 20000.0f },
    { ParamID::inLoCut,       "In Lo-Cut",   lowestCutHz, 1000.0f, 20.0f },
    { ParamID::inputGain,     "IN",          -24.0f,  24.0f,    0.0f },
    { ParamID::mix,           "MIX",         0.0f,    100.0f,   100.0f },
    { ParamID::outputGain,    "OUT",         -24.0f,  24.0f,    0.0f },
    { ParamID::pageNum,       "Page",        0.0f,    1.0f,     0.0f, ChoiceList::pages },
} };

/** Where parameter `id` sits in the table, which is the hosts' order too; the table's size for
    an ID it does not hold. */
constexpr size_t indexOfParameter (const char* id)
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        auto a = parameterTable[i].id;
        auto b = id;
        while (*a != 0 && *a == *b)
        {
            ++a;
            ++b;
        }
        if (*a == *b)
            return i;
    }
    return parameterTable.size();
}

/** The row of parameter `id`; an ID the table does not hold gets its first row. */
constexpr const ParameterSpec& parameterSpec (const char* id)
{
    const auto index = indexOfParameter (id);
    return index < parameterTable.size() ? parameterTable[index] : parameterTable.front();
}

/** The items of a choice list, built once on first use. */
const juce::StringArray& choiceItems (ChoiceList list);

} // namespace quellar
