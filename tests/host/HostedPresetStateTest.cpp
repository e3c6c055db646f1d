// Rooms and saved state through the built bundle, as a DAW drives them.
#include "HostedPlugin.h"
#include "MessageLoop.h"
#include "RoomPresets.h"

#include <gtest/gtest.h>

using namespace quellar::test;

namespace
{
struct Range
{
    int index;
    const char* name;
    float minimum, maximum;
};

// Host order and ranges of the parameters a room writes (and two it leaves alone).
constexpr Range decay { 4, "Decay", 0.1f, 6.0f };
constexpr Range roomSize { 8, "Space Size", 0.0f, 100.0f };
constexpr Range width { 9, "Space Width", 0.0f, 100.0f };
constexpr Range hiFreq { 10, "Freq", 1000.0f, 20000.0f };
constexpr Range eqHiCut { 16, "HiCut", 1000.0f, 20000.0f };
constexpr Range lateLvl { 20, "Late Lvl", 0.0f, 1.0f };
constexpr Range mix { 24, "MIX", 0.0f, 100.0f };

class HostedPresetStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadHostedPlugin();
        ASSERT_NE (plugin, nullptr);
        pumpPendingMessages();
    }

    juce::AudioProcessorParameter& parameter (const Range& range)
    {
        auto* p = plugin->getParameters()[range.index];
        EXPECT_EQ (p->getName (100), range.name);
        return *p;
    }

    float plain (const Range& range) { return range.minimum + parameter (range).getValue() * (range.maximum - range.minimum); }

    void setPlain (const Range& range, float value)
    {
        parameter (range).setValueNotifyingHost ((value - range.minimum) / (range.maximum - range.minimum));
    }

    /** Chooses a room as a host does, then runs the message loop until the plug-in has loaded
        it (its decay shows the room's) and the host has handed everything back. */
    bool chooseRoom (int index)
    {
        auto& room = *plugin->getParameters()[0];
        room.setValueNotifyingHost ((float) index / 20.0f);
        const auto roomDecay = quellar::RoomPresets[(size_t) index].decay;
        const auto loaded = pumpMessagesUntil ([&] { return std::abs (plain (decay) - roomDecay) < 1.0e-3f; });

        // The host hands the room's values back to the plug-in on a timer of its own (JUCE 7's
        // hosting): one still pending would land on top of the values written next. Asking for
        // the state hands over every pending one now, as quellar-render does.
        juce::MemoryBlock unused;
        plugin->getStateInformation (unused);
        return loaded;
    }

    std::vector<float> allValues()
    {
        std::vector<float> values;
        for (int i = 0; i < 27; ++i)
            values.push_back (plugin->getParameters()[i]->getValue());
        return values;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (HostedPresetStateTest, TheHostSeesTheRowOfARoomItChose)
{
    setPlain (mix, 35.0f);
    ASSERT_TRUE (chooseRoom (6)); // "Dark Room S"

    EXPECT_EQ (plugin->getParameters()[0]->getCurrentValueAsText(), "Dark Room S");
    EXPECT_NEAR (plain (decay), 0.9f, 1.0e-3f);
    EXPECT_NEAR (plain (roomSize), 30.0f, 1.0e-2f);
    EXPECT_NEAR (plain (width), 30.0f, 1.0e-2f);
    EXPECT_NEAR (plain (hiFreq), 1500.0f, 0.5f);
    EXPECT_NEAR (plain (eqHiCut), 6500.0f, 0.5f);
    EXPECT_NEAR (plain (lateLvl), 1.0f, 1.0e-4f);
    EXPECT_NEAR (plain (mix), 35.0f, 1.0e-2f) << "a room leaves the mix alone";
}

TEST_F (HostedPresetStateTest, ASavedStateComesBackExactlyInAnotherInstance)
{
    ASSERT_TRUE (chooseRoom (14));
    setPlain (decay, 3.3f);
    setPlain (roomSize, 12.0f);
    setPlain (mix, 61.0f);
    const auto expected = allValues();

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    auto other = loadHostedPlugin();
    ASSERT_NE (other, nullptr);
    pumpPendingMessages();
    other->setStateInformation (state.getData(), (int) state.getSize());
    // The host's view of the values follows on the message thread (JUCE 7's hosting on a timer).
    const auto showsSavedValues = [&]
    {
        for (int i = 0; i < 27; ++i)
            if (std::abs (other->getParameters()[i]->getValue() - expected[(size_t) i]) > 1.0e-6f)
                return false;
        return true;
    };
    pumpMessagesUntil (showsSavedValues);

    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR (other->getParameters()[i]->getValue(), expected[(size_t) i], 1.0e-6f) << other->getParameters()[i]->getName (100);
}
