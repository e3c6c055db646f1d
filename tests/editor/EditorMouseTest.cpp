// Real mouse gestures on the editor in a window on the test display: the caption shows the value
// while its knob is dragged, and a click on the page arrow switches the page.
#include "EditorTestSupport.h"

using namespace quellar;
using namespace quellar::test;

namespace
{
class EditorMouseTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The base class opens the editor and puts it on the desktop; before that there is no peer
        // to fetch.
        EditorFixture::SetUp();
        peer = editor->getPeer();
        processor.addListener (&gestures);
    }

    void TearDown() override
    {
        // The counter is destroyed before the base class's processor, so it must be unregistered
        // first.
        processor.removeListener (&gestures);
        EditorFixture::TearDown();
    }

    /** Feeds the window one mouse event, as the windowing system does. */
    void mouse (juce::Point<int> position, bool buttonDown)
    {
        ASSERT_NE (peer, nullptr);
        const auto modifiers = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        // This state is global to the process, so it has to match the event. Ending each gesture
        // with the button up also clears it for the next test.
        juce::ModifierKeys::currentModifiers = modifiers;
        // Time stamps rise by 20 ms per event without the test having to wait.
        time += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), modifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    // Owned by the editor's desktop window, so valid only while the editor is open.
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();
    GestureCounter gestures;
};
} // namespace

TEST_F (EditorMouseTest, DraggingAKnobShowsItsValueUntilReleased)
{
    auto* decay = editor->findSlider (ParamID::decay);
    auto* caption = editor->findCaption (ParamID::decay);
    const auto start = decay->getBounds().getCentre();
    const auto before = decay->getValue();

    // Moving with the button up first puts the pointer over the knob; the next call is then a
    // press, and later calls with the button still down are drags.
    mouse (start, false);
    mouse (start, true);
    for (int step = 1; step <= 8; ++step)
    {
        mouse (start.translated (0, -6 * step), true); // upwards turns the knob up
        EXPECT_EQ (caption->getText(), juce::String (decay->getValue(), 2) + " s") << "step " << step;
    }
    EXPECT_GT (decay->getValue(), before);
    EXPECT_NEAR (processor.parameters.getRawParameterValue (ParamID::decay)->load(), decay->getValue(), 1.0e-4);

    // Released where the last step ended, 8 * 6 = 48 pixels up, so the release adds no movement.
    mouse (start.translated (0, -48), false);
    EXPECT_EQ (caption->getText(), "Decay");

    const auto index = processor.parameters.getParameter (ParamID::decay)->getParameterIndex();
    // All eight steps must form a single gesture, not one per step.
    EXPECT_EQ (gestures.begins[index], 1);
    EXPECT_EQ (gestures.ends[index], 1);
}

TEST_F (EditorMouseTest, ClickOnThePageArrowSwitchesThePage)
{
    // (775, 27) lies within the front page's button, which spans x 655 to 791. The button moves
    // after the click, so the way back needs its own point.
    const juce::Point<int> advancedArrow (655 + 120, 13 + 14);
    mouse (advancedArrow, false);
    mouse (advancedArrow, true);
    mouse (advancedArrow, false);
    EXPECT_EQ (editor->getCurrentPage(), 1);

    const juce::Point<int> dashboardArrow (10 + 20, 13 + 14);
    mouse (dashboardArrow, false);
    mouse (dashboardArrow, true);
    mouse (dashboardArrow, false);
    EXPECT_EQ (editor->getCurrentPage(), 0);
}

TEST_F (EditorMouseTest, ClickOnACaptionOpensItPrefilledWithTheValue)
{
    auto* caption = editor->findCaption (ParamID::mix);
    const auto centre = caption->getBounds().getCentre();
    mouse (centre, false);
    mouse (centre, true);
    mouse (centre, false);

    // Fatal because the label has no text editor to inspect unless it is being edited.
    ASSERT_TRUE (caption->isBeingEdited());
    auto* textEditor = caption->getCurrentTextEditor();
    EXPECT_EQ (textEditor->getText(), juce::String (editor->findSlider (ParamID::mix)->getValue(), 2) + " %");
    EXPECT_EQ (textEditor->getHighlightedRegion(), juce::Range<int> (0, textEditor->getTotalNumChars()));
    // Passing true discards the text, so closing changes no value.
    caption->hideEditor (true);
}
