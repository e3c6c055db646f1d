#pragma once

#include "ParameterTable.h"

#include <array>

namespace quellar
{

/** One factory room: the values it writes into the 15 preset-controlled parameters
    that vary between rooms, each in its parameter's own unit. */
struct RoomPreset
{
    const char* name;
    float roomSize;      // %
    float width;         // %
    float decay;         // s
    float diffusion;     // %
    float preDelay;      // ms
    float modDepth;      // %
    float modRate;       // Hz
    float dampingHiMult;
    float dampingLoMult;
    float dampingLoFreq; // Hz
    float dampingHiFreq; // Hz
    float inHiCut;       // Hz
    float inLoCut;       // Hz
    float eqHiCut;       // Hz
    float eqLoCut;       // Hz
};

/** The factory rooms, indexed by the `verbAlgo` item; their names are that parameter's items. */
inline constexpr std::array<RoomPreset, 21> RoomPresets { {
    //  name               size  width decay diff  pre  depth rate   hiMul loMul loFreq hiFreq  inHi     inLo   eqHi     eqLo
    { "Classic Room S",    33.f, 65.f, 0.8f, 60.f, 20.f, 30.f, 0.15f, 0.6f, 0.0f, 200.f, 3000.f, 18000.f, 40.f, 17000.f, 80.f },
    { "Classic Room M",    45.f, 65.f, 1.2f, 65.f, 25.f, 35.f, 0.18f, 0.6f, 0.0f, 200.f, 3000.f, 17500.f, 40.f, 16000.f, 80.f },
    { "Classic Room L",    60.f, 65.f, 1.8f, 70.f, 30.f, 40.f, 0.2f, 0.6f, 0.0f, 200.f, 3000.f, 17000.f, 40.f, 15000.f, 80.f },
    { "Bright Room S",     30.f, 100.f, 0.7f, 75.f, 12.f, 40.f, 0.22f, 0.45f, 0.0f, 160.f, 8000.f, 18000.f, 80.f, 16000.f, 120.f },
    { "Bright Room M",     40.f, 100.f, 1.1f, 75.f, 15.f, 45.f, 0.25f, 0.45f, 0.0f, 160.f, 8000.f, 17500.f, 80.f, 15000.f, 120.f },
    { "Bright Room L",     52.f, 100.f, 1.75f, 75.f, 18.f, 50.f, 0.28f, 0.45f, 0.0f, 160.f, 8000.f, 17000.f, 80.f, 14000.f, 120.f },
    { "Dark Room S",       30.f, 30.f, 0.9f, 55.f, 8.f, 25.f, 0.12f, 0.8f, 0.5f, 80.f, 1500.f, 10000.f, 60.f, 6500.f, 150.f },
    { "Dark Room M",       42.f, 30.f, 1.35f, 55.f, 10.f, 30.f, 0.15f, 0.8f, 0.5f, 80.f, 1500.f, 10000.f, 60.f, 6500.f, 150.f },
    { "Dark Room L",       55.f, 30.f, 2.0f, 55.f, 12.f, 35.f, 0.18f, 0.8f, 0.5f, 80.f, 1500.f, 10000.f, 60.f, 6500.f, 150.f },
    { "Clear Chamber S",   45.f, 65.f, 1.3f, 70.f, 16.f, 40.f, 0.25f, 0.55f, 0.3f, 200.f, 4500.f, 17000.f, 80.f, 15500.f, 120.f },
    { "Clear Chamber M",   57.f, 65.f, 1.85f, 70.f, 19.f, 45.f, 0.28f, 0.55f, 0.3f, 200.f, 4500.f, 16500.f, 80.f, 15000.f, 120.f },
    { "Clear Chamber L",   70.f, 65.f, 2.6f, 70.f, 22.f, 50.f, 0.3f, 0.55f, 0.3f, 200.f, 4500.f, 16000.f, 80.f, 14500.f, 120.f },
    { "Dark Chamber S",    45.f, 30.f, 1.4f, 60.f, 14.f, 45.f, 0.25f, 0.75f, 0.55f, 90.f, 1700.f, 9000.f, 60.f, 7000.f, 150.f },
    { "Dark Chamber M",    58.f, 30.f, 2.05f, 60.f, 17.f, 50.f, 0.28f, 0.75f, 0.55f, 90.f, 1700.f, 9000.f, 60.f, 7000.f, 150.f },
    { "Dark Chamber L",    70.f, 30.f, 2.8f, 60.f, 20.f, 55.f, 0.3f, 0.75f, 0.55f, 90.f, 1700.f, 9000.f, 60.f, 7000.f, 150.f },
    { "Dense Room S",      40.f, 65.f, 1.0f, 90.f, 10.f, 60.f, 0.3f, 0.55f, 0.25f, 250.f, 6000.f, 14000.f, 80.f, 10000.f, 120.f },
    { "Dense Room M",      52.f, 65.f, 1.45f, 90.f, 12.f, 65.f, 0.33f, 0.55f, 0.25f, 250.f, 6000.f, 13500.f, 80.f, 9500.f, 120.f },
    { "Dense Room L",      65.f, 65.f, 2.0f, 90.f, 14.f, 70.f, 0.35f, 0.55f, 0.25f, 250.f, 6000.f, 13000.f, 80.f, 9000.f, 120.f },
    { "Vocal Room S",      25.f, 65.f, 0.6f, 70.f, 6.f, 35.f, 0.18f, 0.5f, 0.2f, 120.f, 6500.f, 14000.f, 100.f, 12000.f, 150.f },
    { "Vocal Room M",      35.f, 65.f, 0.9f, 70.f, 8.f, 40.f, 0.2f, 0.5f, 0.2f, 120.f, 6500.f, 14000.f, 100.f, 12000.f, 150.f },
    { "Vocal Room L",      45.f, 65.f, 1.2f, 70.f, 10.f, 45.f, 0.22f, 0.5f, 0.2f, 120.f, 6500.f, 14000.f, 100.f, 12000.f, 150.f },
} };

/** The parameter each column of a room's row is written into. */
struct PresetColumn
{
    const char* paramId;
    float RoomPreset::*value;
};

inline constexpr std::array<PresetColumn, 15> presetColumns { {
    { ParamID::preDelay, &RoomPreset::preDelay },
    { ParamID::decay, &RoomPreset::decay },
    { ParamID::roomSize, &RoomPreset::roomSize },
    { ParamID::width, &RoomPreset::width },
    { ParamID::diffusion, &RoomPreset::diffusion },
    { ParamID::modRate, &RoomPreset::modRate },
    { ParamID::modDepth, &RoomPreset::modDepth },
    { ParamID::dampingHiMult, &RoomPreset::dampingHiMult },
    { ParamID::dampingLoMult, &RoomPreset::dampingLoMult },
    { ParamID::dampingLoFreq, &RoomPreset::dampingLoFreq },
    { ParamID::dampingHiFreq, &RoomPreset::dampingHiFreq },
    { ParamID::inHiCut, &RoomPreset::inHiCut },
    { ParamID::inLoCut, &RoomPreset::inLoCut },
    { ParamID::eqHiCut, &RoomPreset::eqHiCut },
    { ParamID::eqLoCut, &RoomPreset::eqLoCut },
} };

/** Value every preset gives the early send and both reverb levels. */
inline constexpr float presetLevel = 1.0f;

/** The parameters every room sets to `presetLevel`. */
inline constexpr std::array<const char*, 3> presetLevelParameters { ParamID::earlySend, ParamID::earlyLvl, ParamID::lateLvl };

/** Calls `set (paramId, plainValue)` for each of the 18 parameters room `preset` sets. */
template <typename SetParameter>
void forEachPresetValue (const RoomPreset& preset, SetParameter&& set)
{
    for (const auto& column : presetColumns)
        set (column.paramId, preset.*(column.value));
    for (const auto* id : presetLevelParameters)
        set (id, presetLevel);
}

} // namespace quellar
