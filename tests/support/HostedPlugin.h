#pragma once

#include "BundlePath.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quellar::test
{
/** Loads the built VST3 bundle through JUCE's VST3 hosting, as a DAW does. */
inline std::unique_ptr<juce::AudioPluginInstance> loadHostedPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, juce::String (bundlePath()));
    if (descriptions.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    return instance;
}

/** The hosted parameter at `index` in host order, or nullptr. */
inline juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, int index)
{
    const auto& all = plugin.getParameters();
    return juce::isPositiveAndBelow (index, all.size()) ? all[index] : nullptr;
}
} // namespace quellar::test
