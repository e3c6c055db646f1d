#include "portablemath.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace fv3
{

namespace
{
// pi/2 in two parts: the first has 33 significant bits, so k times it is exact for |k| < 2^20.
constexpr double halfPiHigh = 1.57079632673412561417e+00;
constexpr double halfPiLow = 6.07710050650619224932e-11;
constexpr double twoOverPi = 6.36619772367581382433e-01;

/** sin (r) and cos (r) by their Taylor series, |r| <= pi/4: the first omitted terms are below
    1e-19 of the result. */
double sinseries (double r) noexcept
{
    const double z = r * r;
    double p = 2.8114572543455206e-15;
    p = p * z - 7.647163731819816e-13;
    p = p * z + 1.6059043836821613e-10;
    p = p * z - 2.505210838544172e-08;
    p = p * z + 2.7557319223985893e-06;
    p = p * z - 0.0001984126984126984;
    p = p * z + 0.008333333333333333;
    p = p * z - 0.16666666666666666;
    return r + r * (z * p);
}

double cosseries (double r) noexcept
{
    const double z = r * r;
    double p = -1.5619206968586225e-16;
    p = p * z + 4.779477332387385e-14;
    p = p * z - 1.1470745597729725e-11;
    p = p * z + 2.08767569878681e-09;
    p = p * z - 2.755731922398589e-07;
    p = p * z + 2.48015873015873e-05;
    p = p * z - 0.001388888888888889;
    p = p * z + 0.041666666666666664;
    p = p * z - 0.5;
    return 1.0 + z * p;
}

constexpr double ln2 = 6.93147180559945286227e-01;
constexpr double oneOverLn10 = 4.34294481903251816668e-01;
constexpr double sqrtHalf = 7.07106781186547572737e-01;

/** ln (m) for m in [sqrt (1/2), sqrt (2)), as 2 atanh (s) with s = (m - 1) / (m + 1): |s| <= 0.172,
    so the first omitted term is below 1e-13 of the result, far below a float's last place. */
double logseries (double m) noexcept
{
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double p = 1.0 / 15.0;
    for (const double c : { 1.0 / 13.0, 1.0 / 11.0, 1.0 / 9.0, 1.0 / 7.0, 1.0 / 5.0, 1.0 / 3.0, 1.0 })
        p = p * z + c;
    return 2.0 * s * p;
}
} // namespace

float portablelog10 (float x) noexcept
{
    if (! (x > 0.0f && x <= std::numeric_limits<float>::max()))
        return std::log10 (x);

    // x = m 2^e exactly, read from the bits of x in double (where a subnormal float is normal).
    const double d = static_cast<double> (x);
    std::uint64_t bits;
    std::memcpy (&bits, &d, sizeof (bits));
    int e = static_cast<int> ((bits >> 52) & 0x7ff) - 1023;
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy (&m, &bits, sizeof (m)); // [1, 2)
    if (m * sqrtHalf >= 1.0)
    {
        m *= 0.5;
        ++e;
    }
    return static_cast<float> ((static_cast<double> (e) * ln2 + logseries (m)) * oneOverLn10);
}

float portabletan (float x) noexcept
{
    if (! (std::fabs (x) <= 1.0e5f))
        return std::tan (x); // NaN and infinities too: NaN either way

    // x = k pi/2 + r with |r| <= pi/4; tan has period pi, and a quarter turn makes it -cot.
    const double k = std::nearbyint (static_cast<double> (x) * twoOverPi);
    const double r = (static_cast<double> (x) - k * halfPiHigh) - k * halfPiLow;
    const double s = sinseries (r);
    const double c = cosseries (r);
    const bool quarterTurn = std::fmod (k, 2.0) != 0.0;
    return static_cast<float> (quarterTurn ? -c / s : s / c);
}

} // namespace fv3
