#pragma once

#include "DecayCurve.h"
#include "RoomPresets.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** One factory room's energy decay. */
struct RoomDecay
{
    const quellar::RoomPreset* room;
    DecayCurve curve;
};

/** Each factory room's impulse response rendered through the processor in-process (fully wet,
    as the rooms leave the mix), and its energy decay. */
std::vector<RoomDecay> renderRoomDecays (double sampleRate);

/** The decays side by side: a panel per family of rooms, its sizes as curves on shared axes. */
juce::Image drawRoomDecays (const std::vector<RoomDecay>& decays, double sampleRate);
