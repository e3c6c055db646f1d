#pragma once

#include <cmath>
#include <random>
#include <vector>

namespace fv3test
{

/** Deterministic white noise in -1 .. 1. */
inline std::vector<float> noise (std::size_t count, unsigned seed = 1)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> out (count);

    for (auto& x : out)
        x = dist (engine);

    return out;
}

inline bool allfinite (const std::vector<float>& values)
{
    for (const float v : values)
        if (!std::isfinite (v))
            return false;

    return true;
}

/** Sample rates and size factors the engine must survive, from a rate where most lengths
    collapse to a sample or two up to a large one. */
inline const std::vector<float> extremeRates {1234.5678f, 8000.0f, 48000.0f, 384000.0f};
inline const std::vector<float> extremeFactors {0.12f, 0.25f, 1.0f};

} // namespace fv3test
