#include "WebReverb.h"
#include "RoomPresets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

using namespace quellar;

namespace
{
const size_t roomIndex = indexOfParameter (ParamID::verbAlgo);

/** The parameter behind each chain binding and each cut, looked up once. */
template <typename Bindings>
auto parameterIndices (const Bindings& bindings)
{
    std::array<size_t, std::tuple_size_v<Bindings>> indices {};
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = indexOfParameter (bindings[i].paramId);
    return indices;
}

const auto boundIndices = parameterIndices (chainBindings);
const auto cutIndices = parameterIndices (cutBindings);

/** A plain value in 0..1, and back, as the plug-in's parameters convert them in single
    precision: clamped to the range on the way in and on the way out. A choice holds whole items. */
float toProportion (const ParameterSpec& spec, float plain)
{
    const auto span = spec.maximum - spec.minimum;
    return std::clamp ((std::clamp (plain, spec.minimum, spec.maximum) - spec.minimum) / span, 0.0f, 1.0f);
}

float fromProportion (const ParameterSpec& spec, float proportion)
{
    const auto p = std::clamp (proportion, 0.0f, 1.0f);
    if (spec.choices != ChoiceList::none)
        return (float) juce::roundToInt (std::clamp (p * spec.maximum, 0.0f, spec.maximum));
    return std::clamp (spec.minimum + (spec.maximum - spec.minimum) * p, spec.minimum, spec.maximum);
}

/** What the processor reads after a write of `plain` over `current`. The parameter holds the
    value through its 0..1 form, its value tree reads that back through 0..1 once more, and keeps
    what it had when the two are equal within a float's precision. */
float heldValue (const ParameterSpec& spec, float current, float plain)
{
    const auto parameterValue = fromProportion (spec, toProportion (spec, plain));
    const auto read = fromProportion (spec, toProportion (spec, parameterValue));
    const auto difference = std::abs (read - current);
    const auto same = difference <= std::numeric_limits<float>::min()
                      || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (read), std::abs (current));
    return same ? current : read;
}
} // namespace

WebReverb::WebReverb()
{
    restartAsNew();
}

void WebReverb::restartAsNew() noexcept
{
    pending.applyPending ([] (ChainHandOver::CutSlot, float) {}, [] {});
    for (size_t i = 0; i < numParameters; ++i)
        values[i] = fromProportion (parameterTable[i], toProportion (parameterTable[i], parameterTable[i].defaultValue));
    loadRoom ((int) values[roomIndex]);
}

void WebReverb::setValue (size_t index, float plainValue)
{
    if (index >= numParameters || std::isnan (plainValue))
        return;

    const auto before = values[index];
    storeValue (index, plainValue);

    // The plug-in hears a changed room or cut-off, and only a changed one.
    if (values[index] == before)
        return;
    if (index == roomIndex)
        loadRoom ((int) values[index]);
}

void WebReverb::storeValue (size_t index, float plainValue)
{
    values[index] = heldValue (parameterTable[index], values[index], plainValue);

    for (size_t i = 0; i < cutBindings.size(); ++i)
        if (index == cutIndices[i])
            pending.requestCutFrequency (cutBindings[i].slot, values[index]);
}

float WebReverb::getValue (size_t index) const noexcept
{
    return index < numParameters ? values[index] : 0.0f;
}

void WebReverb::loadRoom (int index)
{
    pending.requestReverbRestart();
    if (index < 0 || index >= (int) RoomPresets.size())
        return;

    values[roomIndex] = (float) index;
    forEachPresetValue (RoomPresets[(size_t) index], [this] (const char* id, float value) { storeValue (indexOfParameter (id), value); });
}

void WebReverb::prepare (double sampleRate, int maximumBlockSize)
{
    takeCurrentCutTargets();
    chain.setSettings (currentSettings());
    preparedBlockSize = std::max (1, maximumBlockSize);
    chain.prepare ({ sampleRate, (juce::uint32) preparedBlockSize, 2 });
}

void WebReverb::reset()
{
    takeCurrentCutTargets();
    chain.setSettings (currentSettings());
    chain.reset();
}

void WebReverb::takeCurrentCutTargets() noexcept
{
    // Each cut starts fully open and glides to its parameter's value.
    for (size_t i = 0; i < cutBindings.size(); ++i)
        cutTargets[(size_t) cutBindings[i].slot] = values[cutIndices[i]];
}

void WebReverb::process (float* left, float* right, int numSamples, int numInputChannels) noexcept
{
    if (preparedBlockSize == 0)
        return;

    // A longer block than prepared runs as blocks of the prepared size, so nothing allocates.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
        processBlock (left + start, right + start, std::min (preparedBlockSize, numSamples - start), numInputChannels);
}

void WebReverb::processBlock (float* left, float* right, int numSamples, int numInputChannels) noexcept
{
    if (numInputChannels < 2)
        std::fill (right, right + numSamples, 0.0f);

    pending.applyPending ([this] (ChainHandOver::CutSlot slot, float hz) { cutTargets[(size_t) slot] = hz; },
                          [this] { chain.restartReverb(); });
    chain.setSettings (currentSettings());

    float* channels[] { left, right };
    juce::AudioBuffer<float> buffer (channels, 2, numSamples);
    chain.process (buffer);
}

ChainSettings WebReverb::currentSettings() const noexcept
{
    ChainSettings settings;
    for (size_t i = 0; i < chainBindings.size(); ++i)
        settings.*(chainBindings[i].field) = values[boundIndices[i]];
    for (const auto& cut : cutBindings)
        settings.*(cut.field) = cutTargets[(size_t) cut.slot];
    return settings;
}

double WebReverb::tailSeconds() const
{
    return SignalChain::tailSeconds (currentSettings());
}
