#pragma once

// The renders every plug-in format must give bit for bit as the processor does in-process: shared
// by the format tests and the reference renderer they run.
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quellar::test
{
/** A host's move between blocks: a parameter's normalised value, set before block `block`. The
    values are ones that survive a trip through the parameter's own units exactly (LV2 and CLAP
    hosts speak those), so every format delivers the same float to the plug-in. */
struct BetweenBlocks
{
    int block;
    int parameterIndex;
    float normalised;
};

struct SameBitsCase
{
    const char* name;
    double sampleRate;
    int room; // chosen by the host before playback
    std::vector<BetweenBlocks> moves;
};

inline constexpr int sameBitsBlockSize = 512;
inline constexpr int sameBitsBlocks = 120;

inline const std::vector<SameBitsCase>& sameBitsCases()
{
    // Host indices: 3 preDelay, 7 colorWarmth, 9 width, 21 inHiCut, 24 mix.
    static const std::vector<BetweenBlocks> moves { { 10, 24, 0.5f }, { 20, 3, 0.25f }, { 35, 21, 0.5f },
                                                    { 50, 7, 0.5f }, { 70, 9, 0.25f } };
    static const std::vector<SameBitsCase> cases {
        { "DefaultRoomAt44k1", 44100.0, 1, moves },
        { "DarkRoomSAt44k1", 44100.0, 6, moves },
        { "DenseRoomLAt44k1", 44100.0, 17, moves },
        { "DefaultRoomAt96k", 96000.0, 1, moves },
        { "DarkRoomSAt96k", 96000.0, 6, moves },
        { "DenseRoomLAt96k", 96000.0, 17, moves },
    };
    return cases;
}

/** Noise bursts and silences, the same in every process (a generator of our own, no library's). */
inline juce::AudioBuffer<float> sameBitsInput()
{
    const auto length = sameBitsBlockSize * sameBitsBlocks;
    juce::AudioBuffer<float> input (2, length);
    std::uint32_t state = 12345u;
    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < 2; ++channel)
        {
            state = state * 1664525u + 1013904223u;
            const auto noise = (float) (state >> 8) / 8388608.0f - 1.0f;
            const auto burst = (i / 8192) % 3 != 2;
            input.setSample (channel, i, burst ? 0.4f * noise : 0.0f);
        }
    return input;
}
} // namespace quellar::test
