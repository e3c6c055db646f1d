#pragma once

#include "WebReverb.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

/** What the web page's reverb costs per stereo frame: `seconds` of noise at 48 kHz in blocks of
    128 frames (an audio worklet's), with focus, air and warmth engaged, the best of `runs`. The
    native command and the WebAssembly test module build this same code, so the figures compare. */
inline double webReverbNanosecondsPerFrame (double seconds, int runs)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    const auto frames = (int) (seconds * rate);

    std::vector<float> noise ((size_t) frames * 2);
    juce::Random random (7);
    for (auto& sample : noise)
        sample = 0.5f * (2.0f * random.nextFloat() - 1.0f);

    auto best = 1.0e30;
    for (int run = 0; run < runs; ++run)
    {
        WebReverb reverb;
        for (const auto& [id, value] : { std::pair { "focusStrength", 50.0f }, { "colorAir", 50.0f }, { "colorWarmth", 50.0f } })
            reverb.setValue (quellar::indexOfParameter (id), value);
        reverb.prepare (rate, block);

        std::vector<float> left (block), right (block);
        const auto start = std::chrono::steady_clock::now();
        for (int at = 0; at + block <= frames; at += block)
        {
            std::copy_n (noise.begin() + 2 * at, block, left.begin());
            std::copy_n (noise.begin() + 2 * at + block, block, right.begin());
            reverb.process (left.data(), right.data(), block, 2);
        }
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min (best, elapsed.count() / (frames / block * block));
    }
    return best;
}
