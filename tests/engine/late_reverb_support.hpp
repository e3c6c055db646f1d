#pragma once

#include "engine_test_support.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace fv3test
{

/** A stereo signal as two equally long channels. */
struct stereo
{
    std::vector<float> L, R;
};

inline stereo stereoimpulse (std::size_t count)
{
    stereo s {std::vector<float> (count, 0.0f), std::vector<float> (count, 0.0f)};
    s.L[0] = s.R[0] = 1.0f;
    return s;
}

/** `burst` samples of noise on each channel (seeds `seed` and `seed + 1`), then silence up to `total`. */
inline stereo noiseburst (std::size_t burst, std::size_t total, unsigned seed)
{
    stereo s {noise (burst, seed), noise (burst, seed + 1)};
    s.L.resize (total, 0.0f);
    s.R.resize (total, 0.0f);
    return s;
}

/** Sizes a reverb for a rate and size factor and clears it, as the processor does before playing. */
template <typename Reverb>
void prepare (Reverb& reverb, float fs, float factor = 1.0f)
{
    reverb.setSampleRate (fs);
    reverb.setRSFactor (factor);
    reverb.mute();
}

/** Runs `input` through the reverb in chunks (the caller's input is copied, since the engine may
    replace bad samples in place). */
template <typename Reverb>
stereo process (Reverb& reverb, stereo input, std::size_t chunk = 1024)
{
    const auto count = input.L.size();
    stereo out {std::vector<float> (count), std::vector<float> (count)};

    for (std::size_t start = 0; start < count; start += chunk)
    {
        const auto n = static_cast<long> (std::min (chunk, count - start));
        reverb.processreplace (input.L.data() + start, input.R.data() + start,
                               out.L.data() + start, out.R.data() + start, n);
    }

    return out;
}

/** Index of the first non-zero sample, or the length when there is none. */
inline std::size_t firstnonzero (const std::vector<float>& v)
{
    return static_cast<std::size_t> (std::find_if (v.begin(), v.end(), [] (float x)
                                                   { return x != 0.0f; }) -
                                     v.begin());
}

/** Wet response of a prepared reverb to an impulse on the left or the right input alone. */
template <typename Reverb>
stereo wetimpulseresponse (Reverb& reverb, bool left, std::size_t count)
{
    reverb.setdryr (0.0f);
    stereo input {std::vector<float> (count, 0.0f), std::vector<float> (count, 0.0f)};
    (left ? input.L : input.R)[0] = 1.0f;
    return process (reverb, input);
}

/** Energy of both channels over [begin, end). */
inline double energy (const stereo& s, std::size_t begin, std::size_t end)
{
    double sum = 0.0;

    for (auto i = begin; i < end && i < s.L.size(); ++i)
        sum += static_cast<double> (s.L[i]) * s.L[i] + static_cast<double> (s.R[i]) * s.R[i];

    return sum;
}

} // namespace fv3test
