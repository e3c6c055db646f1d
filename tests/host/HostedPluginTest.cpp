// Loads the built bundle through JUCE's VST3 hosting and drives it as a DAW would.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

using namespace quellar::test;

namespace
{
// The position in this list is the host index, 0 to 26. "Freq" and "Mult" each occur twice, so a
// name alone does not identify a parameter.
const char* const expectedNames[] { "Algorithm", "Strength", "Recovery", "PreDelay", "Decay", "Diffuse", "Air",
                                    "Warmth", "Space Size", "Space Width", "Freq", "Mult", "Freq", "Mult", "Rate",
                                    "Depth", "HiCut", "LoCut", "ER Send", "ER Lvl", "Late Lvl", "In Hi-Cut",
                                    "In Lo-Cut", "IN", "MIX", "OUT", "Page" };

class HostedPluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadHostedPlugin();
        // A fatal failure here makes googletest skip the test body, which is why the tests use the
        // pointer without checking it again.
        ASSERT_NE (plugin, nullptr) << "could not load " << bundlePath();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (HostedPluginTest, DescribesItselfAsTheRoomReverbEffect)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Quellar Room Reverb Free Demo");
    EXPECT_EQ (description.manufacturerName, "Brenvale");
    EXPECT_EQ (description.version, "1.3.0");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    // VST3 joins subcategories with bars, as in "Fx|Reverb", so this looks for a part of the text.
    EXPECT_TRUE (description.category.contains ("Fx"));
}

TEST_F (HostedPluginTest, ListsTheParametersInOrderWithTheWrapperBypassLast)
{
    const auto& parameters = plugin->getParameters();
    const int own = (int) std::size (expectedNames);
    // Must stop the test: with fewer than 27 parameters the loop below would index past the end.
    // 27 or 28 are accepted, the extra one being index 27.
    ASSERT_GE (parameters.size(), own);
    ASSERT_LE (parameters.size(), own + 1);

    for (int i = 0; i < own; ++i)
        EXPECT_EQ (parameters[i]->getName (100), expectedNames[i]) << "index " << i;

    if (parameters.size() == own + 1)
    {
        EXPECT_TRUE (parameters[own]->getName (100).containsIgnoreCase ("bypass"));
    }

    // Room selector: 21 steps, "Classic Room M" by default.
    EXPECT_EQ (parameters[0]->getNumSteps(), 21);
    EXPECT_EQ (parameters[0]->getCurrentValueAsText(), "Classic Room M");
}

TEST_F (HostedPluginTest, AcceptsMonoInStereoOutAndRejectsMonoOut)
{
    juce::AudioProcessor::BusesLayout monoIn;
    monoIn.inputBuses.add (juce::AudioChannelSet::mono());
    monoIn.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (monoIn));

    juce::AudioProcessor::BusesLayout monoOut;
    monoOut.inputBuses.add (juce::AudioChannelSet::mono());
    monoOut.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (monoOut));

    // Asking about a layout does not select it; the channel totals below follow from setting it.
    EXPECT_TRUE (plugin->setBusesLayout (monoIn));
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 1);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

TEST_F (HostedPluginTest, DryMixPassesAudioThroughUnchanged)
{
    constexpr int mixIndex = 24;
    auto* mix = findHostedParameter (*plugin, mixIndex);
    ASSERT_NE (mix, nullptr);
    // Guards the fixed index: if the order shifted, the next line would zero some other parameter
    // and leave the mix wet.
    ASSERT_EQ (mix->getName (100), "MIX");
    mix->setValueNotifyingHost (0.0f);

    constexpr int blockSize = 256;
    plugin->prepareToPlay (48000.0, blockSize);

    // The fixed seed gives the same noise on every run, so a reported block, channel and sample
    // can be reproduced.
    juce::Random random (7);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        // Maps [0, 1) to [-1, 1): 0.25 becomes -0.5.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        // processBlock overwrites its buffer in place, so the comparison needs a copy taken first.
        juce::AudioBuffer<float> input (buffer);

        plugin->processBlock (buffer, midi);

        // Exact equality from the first block on: a delay of one sample, a gain other than 1 or a
        // trace of reverb would fail.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "block " << block << " ch " << ch << " i " << i;
    }
    plugin->releaseResources();
}
