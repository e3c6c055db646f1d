// The page follows pageNum both ways: clicks write it as one gesture, the host moves it back.
#include "EditorTestSupport.h"

using namespace quellar;
using namespace quellar::test;

namespace
{
constexpr int pageNumIndex = 26; // pageNum is the last of the 27 parameters

class EditorPageTest : public EditorFixture
{
protected:
    void click()
    {
        auto& button = editor->getPageButton();
        const auto before = clicks;
        button.triggerClick(); // delivered through the message queue, as a mouse click is
        pumpMessagesUntil ([&] { return clicks > before; });
    }

    void SetUp() override
    {
        EditorFixture::SetUp();
        processor.addListener (&gestures);
        const auto toggle = editor->getPageButton().onClick;
        editor->getPageButton().onClick = [this, toggle]
        {
            ++clicks;
            toggle();
        };
    }

    void TearDown() override
    {
        processor.removeListener (&gestures);
        EditorFixture::TearDown();
    }

    GestureCounter gestures;
    int clicks = 0;
};
} // namespace

TEST_F (EditorPageTest, ClickTogglesThePageParameterAsOneGestureAndThePageFollows)
{
    ASSERT_EQ (editor->getCurrentPage(), 0);

    click();
    EXPECT_EQ (plainValue (ParamID::pageNum), 1.0f);
    EXPECT_EQ (editor->getCurrentPage(), 1);
    EXPECT_EQ (gestures.begins[pageNumIndex], 1);
    EXPECT_EQ (gestures.ends[pageNumIndex], 1);

    click();
    EXPECT_EQ (plainValue (ParamID::pageNum), 0.0f);
    EXPECT_EQ (editor->getCurrentPage(), 0);
    EXPECT_EQ (gestures.begins[pageNumIndex], 2);
    EXPECT_EQ (gestures.ends[pageNumIndex], 2);
}

TEST_F (EditorPageTest, HostChangingThePageParameterSwitchesThePage)
{
    automateFromHost (ParamID::pageNum, 1.0f, [this] { return editor->getCurrentPage() == 1; });
    EXPECT_TRUE (editor->findSlider (ParamID::roomSize)->isVisible());
    EXPECT_FALSE (editor->findSlider (ParamID::decay)->isVisible());

    automateFromHost (ParamID::pageNum, 0.0f, [this] { return editor->getCurrentPage() == 0; });
    EXPECT_TRUE (editor->findSlider (ParamID::decay)->isVisible());
    EXPECT_EQ (gestures.begins[pageNumIndex], 0); // the editor itself wrote nothing
}

TEST_F (EditorPageTest, EditorOpenedOnTheAdvancedPageStartsThere)
{
    closeEditor();
    auto& page = parameter (ParamID::pageNum);
    page.setValueNotifyingHost (page.convertTo0to1 (1.0f));

    openEditor();
    EXPECT_EQ (editor->getCurrentPage(), 1);
    EXPECT_EQ (editor->getPageButton().getBounds(), juce::Rectangle<int> (10, 13, 144, 29));
    EXPECT_TRUE (editor->findSlider (ParamID::eqLoCut)->isVisible());
    EXPECT_FALSE (editor->getRoomSelector().isVisible());
}

TEST_F (EditorPageTest, EachPageShowsItsOwnPicture)
{
    const auto front = editor->getBackgroundImage();
    ASSERT_TRUE (front.isValid());
    EXPECT_EQ (front.getWidth(), 1600);
    EXPECT_EQ (front.getHeight(), 800);

    click();
    const auto advanced = editor->getBackgroundImage();
    ASSERT_TRUE (advanced.isValid());
    EXPECT_EQ (advanced.getWidth(), 1600);
    EXPECT_EQ (advanced.getHeight(), 800);

    // The front scene is blue; the advanced one is the same scene in greys.
    const auto sample = juce::Point<int> (800, 700);
    const auto blue = front.getPixelAt (sample.x, sample.y);
    const auto grey = advanced.getPixelAt (sample.x, sample.y);
    EXPECT_GT (blue.getBlue(), blue.getRed());
    EXPECT_EQ (grey.getRed(), grey.getGreen());
    EXPECT_EQ (grey.getGreen(), grey.getBlue());
}

TEST_F (EditorPageTest, PicturesAreSharedBetweenEditorsAndReleasedWithTheLast)
{
    // A second plug-in instance's editor reuses the decoded pictures.
    QuellarRoomAudioProcessor otherProcessor;
    std::unique_ptr<juce::AudioProcessorEditor> other (otherProcessor.createEditorIfNeeded());
    auto* otherEditor = dynamic_cast<QuellarRoomAudioProcessorEditor*> (other.get());
    ASSERT_NE (otherEditor, nullptr);
    EXPECT_EQ (otherEditor->getBackgroundImage().getPixelData(), editor->getBackgroundImage().getPixelData());
    otherProcessor.editorBeingDeleted (other.get());
    other.reset();

    // Once every editor has closed nothing else holds them: a host may unload the plug-in cleanly.
    const auto kept = editor->getBackgroundImage();
    closeEditor();
    EXPECT_EQ (kept.getReferenceCount(), 1);
}
