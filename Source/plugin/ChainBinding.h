#pragma once

#include "ChainHandOver.h"
#include "ChainSettings.h"
#include "ParameterTable.h"

#include <array>

namespace quellar
{
/** A parameter the chain reads once per block, and the field of its settings it fills. */
struct ChainBinding
{
    const char* paramId;
    float ChainSettings::*field;
};

inline constexpr std::array<ChainBinding, 21> chainBindings { {
    { ParamID::inputGain, &ChainSettings::inputGainDb },
    { ParamID::outputGain, &ChainSettings::outputGainDb },
    { ParamID::mix, &ChainSettings::mixPercent },
    { ParamID::preDelay, &ChainSettings::preDelayMs },
    { ParamID::decay, &ChainSettings::decaySeconds },
    { ParamID::roomSize, &ChainSettings::roomSizePercent },
    { ParamID::width, &ChainSettings::widthPercent },
    { ParamID::diffusion, &ChainSettings::diffusionPercent },
    { ParamID::modRate, &ChainSettings::modRateHz },
    { ParamID::modDepth, &ChainSettings::modDepthPercent },
    { ParamID::dampingHiFreq, &ChainSettings::dampingHiFreqHz },
    { ParamID::dampingLoFreq, &ChainSettings::dampingLoFreqHz },
    { ParamID::dampingHiMult, &ChainSettings::dampingHiMult },
    { ParamID::dampingLoMult, &ChainSettings::dampingLoMult },
    { ParamID::earlySend, &ChainSettings::earlySend },
    { ParamID::earlyLvl, &ChainSettings::earlyLevel },
    { ParamID::lateLvl, &ChainSettings::lateLevel },
    { ParamID::focusStrength, &ChainSettings::focusStrengthPercent },
    { ParamID::focusRecovery, &ChainSettings::focusRecoveryMs },
    { ParamID::colorAir, &ChainSettings::airPercent },
    { ParamID::colorWarmth, &ChainSettings::warmthPercent },
} };

/** A cut filter's parameter, its hand-over slot and the field of the settings it fills. Cut
    targets reach the audio thread through the hand-over, not the per-block read. */
struct CutBinding
{
    const char* paramId;
    ChainHandOver::CutSlot slot;
    float ChainSettings::*field;
};

inline constexpr std::array<CutBinding, ChainHandOver::numCutSlots> cutBindings { {
    { ParamID::inHiCut, ChainHandOver::inputHighCut, &ChainSettings::inputHighCutHz },
    { ParamID::inLoCut, ChainHandOver::inputLowCut, &ChainSettings::inputLowCutHz },
    { ParamID::eqHiCut, ChainHandOver::eqHighCut, &ChainSettings::eqHighCutHz },
    { ParamID::eqLoCut, ChainHandOver::eqLowCut, &ChainSettings::eqLowCutHz },
} };
} // namespace quellar
