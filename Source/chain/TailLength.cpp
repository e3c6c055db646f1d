#include "TailLength.h"
#include "ChainLimits.h"
#include "QuellarRoomDSP.h"

#include <array>
#include <utility>

namespace
{
/** Time to -90 dBFS after a full-scale noise burst, divided by the late size factor, against
    the late reverb's loop decay (decay time divided by the same factor). Measured at 48 kHz over
    the whole range of room sizes and decays, with the colour stages at full boost and no
    damping, and taken as the upper envelope. The long end is the low-frequency hang of small
    rooms with long decays. */
constexpr std::array<std::pair<float, float>, 25> secondsPerLateScale { {
    { 0.0f, 0.70f },   { 0.25f, 1.05f }, { 0.5f, 1.50f },  { 1.0f, 2.15f },  { 1.5f, 2.95f },
    { 2.0f, 3.70f },   { 2.5f, 4.40f },  { 3.0f, 5.50f },  { 3.5f, 6.15f },  { 4.0f, 7.00f },
    { 4.75f, 8.45f },  { 5.25f, 10.3f }, { 6.5f, 13.5f },  { 7.75f, 17.6f }, { 8.5f, 18.5f },
    { 9.5f, 21.5f },   { 10.0f, 24.6f }, { 12.0f, 32.0f }, { 12.5f, 33.0f }, { 14.25f, 45.0f },
    { 15.75f, 54.0f }, { 16.0f, 56.0f }, { 18.75f, 93.0f }, { 20.0f, 139.5f }, { 20.5f, 139.5f },
} };

constexpr double margin = 1.25;

float interpolate (float loopDecay)
{
    if (loopDecay <= secondsPerLateScale.front().first)
        return secondsPerLateScale.front().second;

    for (size_t i = 1; i < secondsPerLateScale.size(); ++i)
    {
        const auto [x1, y1] = secondsPerLateScale[i];
        if (loopDecay <= x1)
        {
            const auto [x0, y0] = secondsPerLateScale[i - 1];
            return y0 + (y1 - y0) * (loopDecay - x0) / (x1 - x0);
        }
    }
    return secondsPerLateScale.back().second;
}
} // namespace

double reverbTailSeconds (float preDelayMs, float roomSizePercent, float decaySeconds,
                          float inputGainDb, float outputGainDb)
{
    const auto lateScale = QuellarRoomDSP::lateScaleFor (juce::jlimit (0.0f, 1.0f, quellar::fractionOfPercent (roomSizePercent)));
    const auto loopDecay = QuellarRoomDSP::lateDecayFor (decaySeconds, lateScale) / lateScale;
    const auto toMinus90 = (double) lateScale * interpolate (loopDecay);

    // Gain ahead of the fade leaves more decibels to fall: the tail lasts proportionally longer.
    const auto extraDb = (double) juce::jmax (0.0f, inputGainDb) + (double) juce::jmax (0.0f, outputGainDb);
    const auto preDelay = 0.001 * juce::jlimit (0.0, (double) quellar::maximumPreDelayMs, (double) preDelayMs);

    return margin * (preDelay + toMinus90 * (90.0 + extraDb) / 90.0);
}
