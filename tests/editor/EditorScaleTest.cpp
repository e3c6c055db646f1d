// The editor on scaled screens (a host's scale factor, a HiDPI desktop): the window keeps its
// 800 x 400 layout, every control scales with it, and the page pictures are drawn for the scale.
#include "EditorTestSupport.h"
#include "Sharpness.h"

#include <iostream>

using namespace quellar;
using namespace quellar::test;

namespace
{
class EditorScaleTest : public EditorFixture
{
protected:
    /** What a screen with `scale` physical pixels per window pixel shows of the editor. */
    juce::Image screenAt (float scale) { return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale); }
};

class EditorAtScale : public EditorScaleTest, public testing::WithParamInterface<float>
{
};

juce::Rectangle<float> scaledFromTheLayout (const layout::DesignRect& r, float scale)
{
    // The layout is in pixels of the 2x pictures: the window halves them, the screen scales that.
    const auto half = [] (float v) { return (float) juce::roundToInt (v * 0.5f); };
    return { half (r.x) * scale, half (r.y) * scale, half (r.w) * scale, half (r.h) * scale };
}
} // namespace

TEST_P (EditorAtScale, TheWindowAndEveryControlScaleFromTheLayoutTable)
{
    const auto scale = GetParam();
    editor->setScaleFactor (scale);
    pumpPendingMessages();

    EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 800, 400)) << "the layout stays in window pixels";
    const auto onScreen = editor->getScreenBounds();
    EXPECT_EQ (onScreen.getWidth(), juce::roundToInt (800.0f * scale));
    EXPECT_EQ (onScreen.getHeight(), juce::roundToInt (400.0f * scale));

    for (const auto& spec : layout::controls)
    {
        auto* slider = editor->findSlider (spec.paramId);
        ASSERT_NE (slider, nullptr) << spec.paramId;
        const auto shown = (editor->getLocalArea (slider, slider->getLocalBounds()).toFloat() * scale);
        EXPECT_EQ (shown, scaledFromTheLayout (spec.control, scale)) << spec.paramId << " at " << scale;
    }

    const auto screen = screenAt (scale);
    EXPECT_EQ (screen.getWidth(), juce::roundToInt (800.0f * scale));
    EXPECT_EQ (screen.getHeight(), juce::roundToInt (400.0f * scale));
}

TEST_P (EditorAtScale, ThePagePictureIsNeverStretchedUp)
{
    const auto scale = GetParam();
    for (const auto page : { 0, 1 })
    {
        editor->setPage (page);
        const auto& picture = editor->getPagePicture (scale);
        ASSERT_TRUE (picture.isValid());
        EXPECT_GE ((float) picture.getWidth(), 800.0f * scale) << "page " << page << " at " << scale;
        EXPECT_EQ (picture.getWidth(), 2 * picture.getHeight());
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorAtScale, testing::Values (1.0f, 1.5f, 2.0f, 3.0f),
                          [] (const testing::TestParamInfo<float>& row) { return "Percent" + std::to_string (juce::roundToInt (row.param * 100.0f)); });

TEST_F (EditorScaleTest, At200And300PercentItIsAsSharpAsDrawnForThatScreen)
{
    // Measured on the top bar, which only the page picture draws: the controls are drawn for
    // any scale anyway.
    for (const auto page : { 0, 1 })
    {
        editor->setPage (page);
        const auto at100 = screenAt (1.0f), at200 = screenAt (2.0f), at300 = screenAt (3.0f);
        const auto name = juce::String (page == 0 ? "front" : "advanced");
        saveScreenshot (at200, name + "-200.png");
        saveScreenshot (at300, name + "-300.png");

        // Against what stretching would show: the 100 % screen stretched to 200 %, the 200 %
        // screen (the 2x pictures) stretched to 300 %.
        const auto sharp200 = highFrequencyShare (topBarOf (at200, 2.0f));
        const auto stretched100 = highFrequencyShare (topBarOf (stretched (at100, 1600, 800), 2.0f));
        const auto sharp300 = highFrequencyShare (topBarOf (at300, 3.0f));
        const auto stretched200 = highFrequencyShare (topBarOf (stretched (at200, 2400, 1200), 3.0f));
        std::cout << name << " page's top bar, share of energy above half Nyquist: 100 % " << highFrequencyShare (topBarOf (at100, 1.0f))
                  << "; 200 % " << sharp200 << " (100 % stretched: " << stretched100 << "); 300 % " << sharp300
                  << " (200 % stretched: " << stretched200 << ")" << std::endl;

        EXPECT_GT (sharp200, 3.0 * stretched100) << name;
        EXPECT_GT (sharp300, 1.5 * stretched200) << name;
    }
    editor->setPage (0);
}
