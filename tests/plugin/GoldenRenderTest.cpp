#include "GoldenCases.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace chaintest;

// The golden renders through the processor and through the web page's reverb, which must give
// the shipped plug-in's bits. Set QUELLAR_PRINT_GOLDEN=1 to print the
// hashes a build gives instead of checking them (after a deliberate change of sound), and
// QUELLAR_GOLDEN_DUMP_DIR=DIR to write each render to DIR/<case>.f32 (channels one after the
// other) for quellar_stage_bits --compare.
namespace
{
using namespace golden;

/** The plug-in's processor, driven as its host drives it. */
struct ProcessorDriver
{
    QuellarRoomAudioProcessor processor;

    void setPlain (const char* id, float value) { chaintest::setPlain (processor, id, value); }
    void prepare (double rate, int size) { processor.prepareToPlay (rate, size); }
    void loadRoom (int index) { processor.loadPreset (index); }
    void process (juce::AudioBuffer<float>& block)
    {
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }
};

class GoldenRender : public testing::TestWithParam<GoldenCase>
{
};
} // namespace

TEST_P (GoldenRender, OutputHashIsUnchanged)
{
    const auto& c = GetParam();
    ProcessorDriver driver;
    const auto audio = render (c, driver);
    const auto hash = toHex (fnv1a (audio));

    if (const auto* folder = std::getenv ("QUELLAR_GOLDEN_DUMP_DIR"))
    {
        ASSERT_TRUE (writeRawFloats (audio, folder, c.name)) << folder;
    }

    if (std::getenv ("QUELLAR_PRINT_GOLDEN") != nullptr)
    {
        std::printf ("golden %s %s\n", c.name, hash.c_str());
        return;
    }
    EXPECT_EQ (hash, expectedHash (c)) << c.name;
}

// The web build ships with JUCE 8 only: whichever JUCE this test is built with, the web reverb must
// give the bits of the plug-in built with JUCE 8.
TEST_P (GoldenRender, TheWebReverbGivesTheJuce8PluginsBits)
{
    const auto& c = GetParam();
    WebReverbDriver driver;
    EXPECT_EQ (toHex (fnv1a (render (c, driver))), c.juce8Hash) << c.name;
}

TEST (GoldenRender, SameCaseTwiceGivesTheSameHash)
{
    const auto& c = goldenCases.front();
    ProcessorDriver first, second;
    EXPECT_EQ (fnv1a (render (c, first)), fnv1a (render (c, second)));
}

INSTANTIATE_TEST_SUITE_P (Cases, GoldenRender, testing::ValuesIn (goldenCases),
                          [] (const testing::TestParamInfo<GoldenCase>& paramInfo) { return std::string (paramInfo.param.name); });

// The worklet takes a pasted command line by restarting its reverb in place: whatever it played
// before, it then holds exactly what a new instance given the same writes holds.
TEST (WebReverb, RestartedAsNewItHoldsANewInstancesValues)
{
    WebReverb used;
    used.prepare (48000.0, 128);
    used.loadRoom (20);
    for (size_t i = 0; i < WebReverb::numParameters; ++i)
        used.setValue (i, quellar::parameterTable[i].minimum + 0.37f * (quellar::parameterTable[i].maximum - quellar::parameterTable[i].minimum));
    auto noise = makeNoise (4800, 0.5f);
    used.process (noise.getWritePointer (0), noise.getWritePointer (1), noise.getNumSamples(), 2);

    WebReverb fresh;
    used.restartAsNew();
    for (auto* reverb : { &used, &fresh })
    {
        reverb->setValue (0, 14.0f);
        reverb->setValue (5, 72.5f);
    }
    for (size_t i = 0; i < WebReverb::numParameters; ++i)
        EXPECT_EQ (used.getValue (i), fresh.getValue (i)) << quellar::parameterTable[i].id;
}
