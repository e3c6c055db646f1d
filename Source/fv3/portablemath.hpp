#pragma once

namespace fv3
{

/** tan of a float, giving the same bits on every machine: for filter design, where a coefficient
    one bit off changes every sample that follows. The C library's tanf is not correctly rounded,
    and its last bit differs between machines (x86-64 and aarch64 disagree on about one argument
    in a hundred). Evaluated in double by fixed series, every sum and product rounded as written,
    then rounded once to float: within one unit in the last place, correctly rounded all but
    very rarely, and alike everywhere. Arguments beyond +-1e5 (never a filter's) go to the C
    library. */
float portabletan (float x) noexcept;

/** log10 of a float, the same bits on every machine (glibc's log10f and musl's, the WebAssembly
    build's C library, disagree on about one argument in sixteen). Evaluated in double from the
    float's exponent and a fixed series for its mantissa, every sum and product rounded as
    written, then rounded once to float: within one unit in the last place, correctly rounded all
    but very rarely. Zero, negatives, infinities and NaN go to the C library. */
float portablelog10 (float x) noexcept;

} // namespace fv3
