#pragma once

namespace fv3
{

/** One reflection pattern: per side, tap delays in seconds and tap gains. */
struct reflectiontable
{
    long number;
    const float* delayL;
    const float* gainL;
    const float* delayR;
    const float* gainR;
    long countL;
    long countR;
};

/** The pattern with this preset number (0, 1, 2 or 11 .. 22), or nullptr for any other number. */
const reflectiontable* findreflection (long presetNumber) noexcept;

} // namespace fv3
