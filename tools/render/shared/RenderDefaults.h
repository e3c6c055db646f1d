#pragma once

/** What a render takes and starts from, for quellar-render and the web page alike. */
namespace renderdefaults
{
/** The sample rates a render takes: a header claiming another is taken for damaged. */
inline constexpr double lowestRate = 8000.0;
inline constexpr double highestRate = 768000.0;

/** Frames per block unless the user asks for another size. */
inline constexpr int blockSize = 512;

/** The rate of the demo phrase (--demo). */
inline constexpr double demoRate = 48000.0;
} // namespace renderdefaults
