#include "filters.hpp"

#include <algorithm>
#include <cstdlib>

namespace fv3
{

void fractalnoise_f::rebuild() noexcept
{
    const long n = table.getsize();

    if (n < 1)
        return;

    float* data = table.L;
    data[0] = 0.0f;

    if (n < 2)
        return;

    // Midpoint displacement: each halving fills the midpoints of the previous step with
    // their neighbours' mean plus a random offset whose scale shrinks by 2^e per step.
    const auto h = static_cast<float> (std::pow (2.0, static_cast<double> (roughness)));
    auto m = static_cast<float> (2.0 * roughness * roughness + 0.3);
    constexpr float scale = 1.0f / 2147483648.0f; // 2^-31

    for (long l = n;; l /= 2)
    {
        for (long i = 0; i < n / l; ++i)
        {
            const long r = std::rand();
            const float mean = 0.5f * (data[i * l] + data[(i * l + l) % n]);
            const float value = mean + 2.0f * m * static_cast<float> (r - (1L << 30)) * scale;
            data[i * l + l / 2] = std::clamp (value, -1.0f, 1.0f);
        }

        m /= h;

        if (l < 4)
            break;
    }
}

} // namespace fv3
