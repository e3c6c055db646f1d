// Caption labels as read-out and entry fields, and the room selector.
#include "EditorTestSupport.h"
#include "RoomPresets.h"

using namespace quellar;
using namespace quellar::test;

namespace
{
// Drives the captions and the room selector through the open editor and counts the gestures that
// reach the processor. GoogleTest builds a new fixture for each test, so counts do not carry over
// from one test to the next.
class EditorControlsTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor.addListener (&gestures);
    }

    void TearDown() override
    {
        // `gestures` belongs to this class and is destroyed before the base part of the fixture,
        // so it must be off the processor's listener list by then.
        processor.removeListener (&gestures);
        EditorFixture::TearDown();
    }

    // JUCE reports gestures to a processor listener by parameter index, so the counts are looked
    // up by it.
    int parameterIndex (const char* id) { return parameter (id).getParameterIndex(); }

    /** Opens the caption's text editor as a click does, and returns it. */
    juce::TextEditor* startEditing (const char* id)
    {
        auto* label = editor->findCaption (id);
        if (! label->isVisible()) // on the other page: only a shown label can take the keyboard focus
            editor->setPage (editor->getCurrentPage() == 0 ? 1 : 0);
        // The label owns this editor and deletes it when editing ends, so the returned pointer is
        // good only until then. It is null if no editor opened, which callers check.
        label->showEditor();
        return label->getCurrentTextEditor();
    }

    // Enters `text` as a user would and ends with `key`, then waits until the label has closed its
    // editor. A failed ASSERT leaves only this helper, not the test that called it.
    void type (const char* id, const juce::String& text, int key)
    {
        auto* textEditor = startEditing (id);
        ASSERT_NE (textEditor, nullptr) << id;
        textEditor->setText (text, false); // no change message: unfocused, that would commit at once
        textEditor->keyPressed (juce::KeyPress (key)); // the editor acts on Return and Escape through its message queue
        // From here on only the label is used, since pumping the messages deletes the text editor.
        auto* label = editor->findCaption (id);
        EXPECT_TRUE (pumpMessagesUntil ([label] { return ! label->isBeingEdited(); })) << id;
    }

    GestureCounter gestures;
};

// `expected` is in the parameter's own units, not 0 to 1, and `caption` is the text the label must
// return to after the entry.
struct TypedEntry
{
    const char* id;
    const char* typed;
    float expected;
    const char* caption;
};

// Each parameter appears once: the rows share one fixture, so a second row for the same one would
// bring its gesture count to 2.
const TypedEntry typedEntries[] {
    { ParamID::mix, "50 %", 50.0f, "MIX" },                // the suffix is dropped
    { ParamID::outputGain, "-30", -24.0f, "OUT" },         // clamped to the bottom of the range
    { ParamID::decay, "7", 6.0f, "Decay" },                // clamped to the top of the range
    { ParamID::focusRecovery, "abc", 10.0f, "Recovery" },  // no digits reads as 0, then clamped
    { ParamID::dampingHiMult, "0.25 x", 0.25f, "Mult" },
    { ParamID::modRate, "1.5Hz", 1.5f, "Rate" },
};
} // namespace

TEST_F (EditorControlsTest, CaptionsRestWithTheirText)
{
    const std::pair<const char*, const char*> captions[] {
        { ParamID::focusStrength, "Strength" }, { ParamID::decay, "Decay" },       { ParamID::diffusion, "Diffuse" },
        { ParamID::roomSize, "Space Size" },    { ParamID::width, "Space Width" }, { ParamID::dampingHiFreq, "Freq" },
        { ParamID::dampingLoMult, "Mult" },     { ParamID::eqLoCut, "LoCut" },     { ParamID::inputGain, "IN" },
        { ParamID::mix, "MIX" },                { ParamID::outputGain, "OUT" },
    };
    // Looked up by parameter id because captions repeat: both damping multipliers read "Mult".
    for (const auto& [id, caption] : captions)
        EXPECT_EQ (editor->findCaption (id)->getText(), caption) << id;
}

TEST_F (EditorControlsTest, EditStartsWithTheValueTextFullySelected)
{
    // The host side takes 0 to 1, so 2.35 s is converted first. No messages are pumped here before
    // the edit opens, so the new value must already be in place.
    parameter (ParamID::decay).setValueNotifyingHost (parameter (ParamID::decay).convertTo0to1 (2.35f));
    auto* textEditor = startEditing (ParamID::decay);
    ASSERT_NE (textEditor, nullptr);
    EXPECT_EQ (textEditor->getText(), "2.35 s");
    // With the whole text selected, here characters 0 to 6, the first key typed replaces the old
    // value.
    EXPECT_EQ (textEditor->getHighlightedRegion(), juce::Range<int> (0, textEditor->getTotalNumChars()));
    // `true` discards the contents, so the edit closes without sending a value.
    editor->findCaption (ParamID::decay)->hideEditor (true);
}

TEST_F (EditorControlsTest, TypedValuesAreReadClampedAndSentAsOneGesture)
{
    for (const auto& entry : typedEntries)
    {
        const auto index = parameterIndex (entry.id);
        type (entry.id, entry.typed, juce::KeyPress::returnKey);

        EXPECT_NEAR (plainValue (entry.id), entry.expected, 1.0e-4f) << entry.id << " <- " << entry.typed;
        // The slider is checked as well as the parameter, so a clamped entry such as "7" must show
        // as 6 in both.
        EXPECT_NEAR (editor->findSlider (entry.id)->getValue(), entry.expected, 1.0e-4) << entry.id;
        // One begin and one end: a host takes the pair as a single edit, so a split entry would
        // record as several.
        EXPECT_EQ (gestures.begins[index], 1) << entry.id;
        EXPECT_EQ (gestures.ends[index], 1) << entry.id;

        auto* label = editor->findCaption (entry.id);
        // The caption may come back later through the message queue, hence the wait instead of a
        // direct comparison.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return label->getText() == entry.caption; })) << entry.id << ": " << label->getText();
        EXPECT_FALSE (label->isBeingEdited());
    }
}

TEST_F (EditorControlsTest, EscapeChangesNothing)
{
    const auto before = plainValue (ParamID::decay);
    type (ParamID::decay, "3", juce::KeyPress::escapeKey);
    // Lets a late commit arrive before the checks; otherwise it would go unseen.
    pumpPendingMessages();

    EXPECT_EQ (plainValue (ParamID::decay), before);
    // The value check alone would miss a gesture that wrote the old value again.
    EXPECT_EQ (gestures.begins[parameterIndex (ParamID::decay)], 0);
    EXPECT_EQ (editor->findCaption (ParamID::decay)->getText(), "Decay");
    EXPECT_FALSE (editor->findCaption (ParamID::decay)->isBeingEdited());
}

TEST_F (EditorControlsTest, HostAutomationMovesTheControlButKeepsTheCaption)
{
    auto* slider = editor->findSlider (ParamID::preDelay);
    // Waits for the slider to follow. The tolerance allows for the trip through a normalised
    // float.
    automateFromHost (ParamID::preDelay, 120.0f, [slider] { return std::abs (slider->getValue() - 120.0) < 1.0e-3; });
    EXPECT_EQ (editor->findCaption (ParamID::preDelay)->getText(), "PreDelay");

    auto* mix = editor->findSlider (ParamID::mix);
    automateFromHost (ParamID::mix, 25.0f, [mix] { return std::abs (mix->getValue() - 25.0) < 1.0e-3; });
    EXPECT_EQ (editor->findCaption (ParamID::mix)->getText(), "MIX");
}

// Reads the slider's settings without sending a click. The defaults are written out as numbers, so
// changing one in the parameters means changing it here too.
TEST_F (EditorControlsTest, DoubleClickValueIsTheParameterDefault)
{
    const std::pair<const char*, double> defaults[] { { ParamID::decay, 1.5 }, { ParamID::focusRecovery, 150.0 }, { ParamID::mix, 100.0 } };
    for (const auto& [id, value] : defaults)
    {
        EXPECT_NEAR (editor->findSlider (id)->getDoubleClickReturnValue(), value, 1.0e-4) << id;
        // The return value has no effect unless the double click is enabled.
        EXPECT_TRUE (editor->findSlider (id)->isDoubleClickReturnEnabled()) << id;
    }
}

TEST_F (EditorControlsTest, RoomSelectorListsTheRoomsAndFollowsTheParameter)
{
    auto& selector = editor->getRoomSelector();
    // Must stop the test on a mismatch, as the loop uses the item index to read `RoomPresets`.
    ASSERT_EQ (selector.getNumItems(), (int) RoomPresets.size());
    for (int i = 0; i < selector.getNumItems(); ++i)
    {
        // Item ids start at 1 because a JUCE combo box keeps 0 for no selection. Parameter value 7
        // is therefore id 8, as used below.
        EXPECT_EQ (selector.getItemId (i), i + 1);
        EXPECT_EQ (selector.getItemText (i), RoomPresets[(size_t) i].name);
    }
    EXPECT_EQ (selector.getSelectedId(), (int) plainValue (ParamID::verbAlgo) + 1);

    automateFromHost (ParamID::verbAlgo, 7.0f, [&selector] { return selector.getSelectedId() == 8; });
}

TEST_F (EditorControlsTest, PickingARoomSetsTheParameterAndLoadsThatRoom)
{
    auto& selector = editor->getRoomSelector();
    // Id 21 is room index 20. The synchronous notification runs the listeners before the call
    // returns, so the checks below need no message pumping.
    selector.setSelectedId (21, juce::sendNotificationSync);

    const auto& room = RoomPresets.back();
    // Ties id 21 to the end of the list: a room appended to `RoomPresets` would make `back()` a
    // different one from the room picked here.
    ASSERT_STREQ (room.name, "Vocal Room L");
    EXPECT_EQ (plainValue (ParamID::verbAlgo), 20.0f);
    EXPECT_EQ (gestures.begins[parameterIndex (ParamID::verbAlgo)], 1);
    EXPECT_EQ (gestures.ends[parameterIndex (ParamID::verbAlgo)], 1);

    // A sample of the room's values, enough to tell that the preset was loaded and not just the
    // selector parameter set.
    const std::pair<const char*, float> loaded[] { { ParamID::roomSize, room.roomSize }, { ParamID::decay, room.decay },
                                                   { ParamID::preDelay, room.preDelay }, { ParamID::eqHiCut, room.eqHiCut } };
    for (const auto& [id, value] : loaded)
        EXPECT_NEAR (plainValue (id), value, 1.0e-3f) << id;

    // The knobs show the loaded room at once, with their captions.
    EXPECT_NEAR (editor->findSlider (ParamID::decay)->getValue(), room.decay, 1.0e-3);
    EXPECT_EQ (editor->findCaption (ParamID::decay)->getText(), "Decay");
}
