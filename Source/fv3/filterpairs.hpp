#pragma once

#include "filters.hpp"
#include "lanes.hpp"

namespace fv3
{

/** Two filters of a kind, a left and a right, in lanes 0 and 1 of a vector (lanes 2 and 3 stay
    zero). Each lane computes what the filter's process does, with flush left out: every value
    flush would see goes into `kept`, and where all of them are normal numbers or zero, the
    results are process's bits. */
struct biquadpair
{
    lanes::floats b0, b1, b2, a1, a2, x1, x2, y1, y2;

    biquadpair (const biquad_f& l, const biquad_f& r) noexcept
        : b0 {l.b0, r.b0, 0.0f, 0.0f}, b1 {l.b1, r.b1, 0.0f, 0.0f}, b2 {l.b2, r.b2, 0.0f, 0.0f},
          a1 {l.a1, r.a1, 0.0f, 0.0f}, a2 {l.a2, r.a2, 0.0f, 0.0f}, x1 {l.x1, r.x1, 0.0f, 0.0f},
          x2 {l.x2, r.x2, 0.0f, 0.0f}, y1 {l.y1, r.y1, 0.0f, 0.0f}, y2 {l.y2, r.y2, 0.0f, 0.0f}
    {
    }

    void store (biquad_f& l, biquad_f& r) const noexcept
    {
        l.x1 = x1[0], l.x2 = x2[0], l.y1 = y1[0], l.y2 = y2[0];
        r.x1 = x1[1], r.x2 = x2[1], r.y1 = y1[1], r.y2 = y2[1];
    }

    lanes::floats process (lanes::floats input, lanes::ints& kept) noexcept
    {
        const lanes::floats output = biquad_f::rawoutput (*this, input);
        kept &= lanes::normalorzero (output);
        x2 = x1;
        x1 = input;
        y2 = y1;
        y1 = output;
        return output;
    }
};

struct onepolepair
{
    lanes::floats a, b0, b1, s;

    onepolepair (const onepole_f& l, const onepole_f& r) noexcept
        : a {l.a, r.a, 0.0f, 0.0f}, b0 {l.b0, r.b0, 0.0f, 0.0f}, b1 {l.b1, r.b1, 0.0f, 0.0f}, s {l.s, r.s, 0.0f, 0.0f}
    {
    }

    void store (onepole_f& l, onepole_f& r) const noexcept
    {
        l.s = s[0];
        r.s = s[1];
    }

    lanes::floats process (lanes::floats input, lanes::ints& kept) noexcept
    {
        const lanes::floats output = onepole_f::rawoutput (*this, input);
        s = onepole_f::rawstate (*this, output, input);
        kept &= lanes::normalorzero (output) & lanes::normalorzero (s);
        return output;
    }
};

} // namespace fv3
