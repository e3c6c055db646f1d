/*
 * Checks the parameters as a host meets them: their order, ids, names, ranges, defaults and choice
 * items, and what becomes of normalised values written to them. The expected values stand in two
 * tables, one for the parameters and one for the rooms. The first tests compare the processor's
 * layout with these tables; the later ones write through the host-facing setter and read the plain
 * value back from the parameter state.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The host-facing parameter set, written out independently of the code's own table so that a
// typo there shows up here.
struct ExpectedParameter
{
    // The one unique key: "Freq" and "Mult" each appear twice among the names.
    const char* id;
    const char* name;
    float minimum, maximum, defaultValue;
};

// The order is checked too, as entry i is compared with the host's parameter i. For a choice the
// limits are item indices: 21 rooms give 0 to 20, and the default 1 is "Classic Room M".
constexpr ExpectedParameter expectedParameters[] {
    { "verbAlgo", "Algorithm", 0, 20, 1 },
    { "focusStrength", "Strength", 0, 100, 0 },
    { "focusRecovery", "Recovery", 10, 1200, 150 },
    { "preDelay", "PreDelay", 0, 250, 0 },
    { "decay", "Decay", 0.1f, 6.0f, 1.5f },
    { "diffusion", "Diffuse", 0, 100, 60 },
    { "colorAir", "Air", 0, 100, 0 },
    { "colorWarmth", "Warmth", 0, 100, 0 },
    { "roomSize", "Space Size", 0, 100, 50 },
    { "width", "Space Width", 0, 100, 100 },
    { "dampingHiFreq", "Freq", 1000, 20000, 6000 },
    { "dampingHiMult", "Mult", 0, 1, 0.5f },
    { "dampingLoFreq", "Freq", 20, 1000, 200 },
    { "dampingLoMult", "Mult", 0, 1, 0.3f },
    { "modRate", "Rate", 0.02f, 5.0f, 0.2f },
    { "modDepth", "Depth", 0, 100, 40 },
    { "eqHiCut", "HiCut", 1000, 20000, 12000 },
    { "eqLoCut", "LoCut", 20, 1000, 100 },
    { "earlySend", "ER Send", 0, 1, 0.7f },
    { "earlyLvl", "ER Lvl", 0, 1, 0.7f },
    { "lateLvl", "Late Lvl", 0, 1, 0.9f },
    { "inHiCut", "In Hi-Cut", 1000, 20000, 20000 },
    { "inLoCut", "In Lo-Cut", 20, 1000, 20 },
    { "inputGain", "IN", -24, 24, 0 },
    { "mix", "MIX", 0, 100, 100 },
    { "outputGain", "OUT", -24, 24, 0 },
    { "pageNum", "Page", 0, 1, 0 },
};

// An item's position is the value `verbAlgo` holds, so 5 means "Bright Room L". Moving a name here
// means that stored indices select another room.
const juce::StringArray expectedRooms {
    "Classic Room S", "Classic Room M", "Classic Room L", "Bright Room S", "Bright Room M", "Bright Room L",
    "Dark Room S", "Dark Room M", "Dark Room L", "Clear Chamber S", "Clear Chamber M", "Clear Chamber L",
    "Dark Chamber S", "Dark Chamber M", "Dark Chamber L", "Dense Room S", "Dense Room M", "Dense Room L",
    "Vocal Room S", "Vocal Room M", "Vocal Room L"
};

class ParameterLayoutTest : public testing::Test
{
protected:
    // Built anew for each test, so values written by one test are not seen by the next.
    QuellarRoomAudioProcessor processor;

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};
} // namespace

TEST_F (ParameterLayoutTest, HostSeesTheParametersInTableOrderWithTheirRangesAndDefaults)
{
    const auto& hostParameters = processor.getParameters();
    // Stops the test on a mismatch, because the loop below uses the host's count to index the
    // expected table.
    ASSERT_EQ (hostParameters.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < hostParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);

        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), expected.name);
        EXPECT_EQ (p->getLabel(), "");

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        // The default is held normalised, so it is converted back before comparing: 1.5 in the
        // decay range 0.1 to 6 is stored as about 0.237.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), expected.defaultValue);

        const bool isChoice = dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
        EXPECT_EQ (isChoice, juce::String (expected.id) == "verbAlgo" || juce::String (expected.id) == "pageNum");
        // An interval of 1 keeps a choice on whole indices; 0 leaves the other parameters without
        // steps.
        EXPECT_FLOAT_EQ (range.interval, isChoice ? 1.0f : 0.0f);

        // Linear: the middle of the normalised range is the middle of the plain range.
        if (! isChoice)
        {
            // The tolerance grows with the range: about 0.19 for 1000 to 20000, but 0.00006 for
            // the decay, whose middle is 3.05. Choices are left out because they snap: the page
            // could not return its middle, 0.5.
            EXPECT_NEAR (p->convertFrom0to1 (0.5f), 0.5f * (expected.minimum + expected.maximum),
                         1.0e-5f * (expected.maximum - expected.minimum));
        }
    }
}

TEST_F (ParameterLayoutTest, ChoiceItemsAreTheRoomsAndThePages)
{
    auto* rooms = dynamic_cast<juce::AudioParameterChoice*> (&parameter ("verbAlgo"));
    auto* pages = dynamic_cast<juce::AudioParameterChoice*> (&parameter ("pageNum"));
    ASSERT_NE (rooms, nullptr);
    ASSERT_NE (pages, nullptr);
    EXPECT_EQ (rooms->choices, expectedRooms);
    EXPECT_EQ (pages->choices, juce::StringArray ({ "Front", "Advanced" }));
}

TEST_F (ParameterLayoutTest, OutOfRangeValuesAreClampedToTheRangeEnds)
{
    struct Case
    {
        const char* id;
        float normalised;
        float expectedPlain;
    };
    // Without clamping, 1.7 on the decay would give 0.1 + 1.7 * 5.9 = 10.13, and 2.0 on the rooms
    // would give index 40, past the last room.
    const Case cases[] {
        { "decay", 1.7f, 6.0f },
        { "decay", -0.4f, 0.1f },
        { "inputGain", 12.0f, 24.0f },
        { "eqLoCut", -3.0f, 20.0f },
        { "verbAlgo", 2.0f, 20.0f },
        { "pageNum", -1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        auto& p = parameter (c.id);
        p.setValueNotifyingHost (c.normalised);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.expectedPlain);
    }

    // Plain values beyond the range end up at its ends as well.
    auto& mix = parameter ("mix");
    // Goes through the conversion from plain values first. As a plain proportion 250 would be 2.5,
    // so the limit must be applied in the conversion or in the setter.
    mix.setValueNotifyingHost (mix.convertTo0to1 (250.0f));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("mix")->load(), 100.0f);
    mix.setValueNotifyingHost (mix.convertTo0to1 (-5.0f));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("mix")->load(), 0.0f);
}

TEST_F (ParameterLayoutTest, NormalisedValuesBetweenRoomsSnapToTheNearestRoom)
{
    // 21 rooms leave 20 steps of 0.05, so the first switch lies at 0.025: 0.024 * 20 = 0.48 rounds
    // to 0, 0.026 * 20 = 0.52 rounds to 1. Likewise 0.52 gives 10.4 and room 10, 0.53 gives 10.6
    // and room 11.
    const std::pair<float, float> cases[] { { 0.0f, 0.0f }, { 0.024f, 0.0f }, { 0.026f, 1.0f },
                                            { 0.52f, 10.0f }, { 0.53f, 11.0f }, { 0.99f, 20.0f } };
    auto& rooms = parameter ("verbAlgo");
    for (auto [normalised, index] : cases)
    {
        rooms.setValueNotifyingHost (normalised);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("verbAlgo")->load(), index) << normalised;
    }
}

TEST_F (ParameterLayoutTest, ParametersSharingADisplayNameStayDistinct)
{
    EXPECT_EQ (parameter ("dampingHiFreq").getName (100), parameter ("dampingLoFreq").getName (100));
    // The two are sent to opposite ends before either is read: if both ids led to one parameter,
    // the second write would replace the first and a check below would fail.
    parameter ("dampingHiFreq").setValueNotifyingHost (1.0f);
    parameter ("dampingLoFreq").setValueNotifyingHost (0.0f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("dampingHiFreq")->load(), 20000.0f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("dampingLoFreq")->load(), 20.0f);
}
