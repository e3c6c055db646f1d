// Renders both pages in-process: checks what the looks draw, and leaves the pictures in the
// build tree (build/screenshots) for a look by eye.
#include "EditorTestSupport.h"

using namespace quellar;
using namespace quellar::test;

namespace
{
class EditorSnapshotTest : public EditorFixture
{
protected:
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    static void expectColourNear (juce::Colour actual, juce::Colour expected, const char* what)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 6) << what;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 6) << what;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 6) << what;
    }
};
} // namespace

TEST_F (EditorSnapshotTest, FrontPageDrawsBlueKnobsWhiteThumbsAndTheSelector)
{
    const auto image = snapshot();
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 800, 400));
    saveScreenshot (image, "front.png");

    // Centre of the decay knob (328, 149, 145 x 145): the accent-blue disc.
    expectColourNear (image.getPixelAt (400, 221), juce::Colour (0xff004aad), "decay disc");
    // Centre of a small knob (100, 147, 53 x 53).
    expectColourNear (image.getPixelAt (126, 173), juce::Colour (0xff004aad), "strength disc");
    // MIX at its default of 100 %: thumb at the right end of the track (thumb radius 15 inset).
    expectColourNear (image.getPixelAt (456, 361), juce::Colours::white, "mix thumb");
    // Inside the room selector, away from its text: white.
    expectColourNear (image.getPixelAt (285, 104), juce::Colours::white, "selector");
}

TEST_F (EditorSnapshotTest, AdvancedPageIsGreyBehindBlueKnobs)
{
    editor->setPage (1);
    const auto image = snapshot();
    saveScreenshot (image, "advanced.png");

    expectColourNear (image.getPixelAt (127, 160), juce::Colour (0xff004aad), "space size disc");
    const auto backdrop = image.getPixelAt (400, 390);
    EXPECT_EQ (backdrop.getRed(), backdrop.getGreen());
    EXPECT_EQ (backdrop.getGreen(), backdrop.getBlue());
}

TEST_F (EditorSnapshotTest, KnobValueDotFollowsTheValue)
{
    // At the bottom of its range the dot sits at the start angle (lower left), at the top at the end (lower right).
    auto& decay = parameter (ParamID::decay);
    const juce::Point<int> centre (400, 221);
    const auto dotAt = [&] (float angle)
    {
        const auto distance = 52.8f; // the large knob's arc radius
        const auto a = angle - juce::MathConstants<float>::halfPi;
        return snapshot().getPixelAt (juce::roundToInt ((float) centre.x + distance * std::cos (a)),
                                      juce::roundToInt ((float) centre.y + distance * std::sin (a)));
    };

    decay.setValueNotifyingHost (0.0f);
    expectColourNear (dotAt (juce::MathConstants<float>::pi * 1.2f), juce::Colours::white, "dot at the start");
    expectColourNear (dotAt (juce::MathConstants<float>::pi * 2.8f), juce::Colour (0xff004aad), "no dot at the end");

    decay.setValueNotifyingHost (1.0f);
    expectColourNear (dotAt (juce::MathConstants<float>::pi * 2.8f), juce::Colours::white, "dot at the end");
}

TEST_F (EditorSnapshotTest, LinearSliderThumbIsAsHighAsTheSlider)
{
    // MIX (326, 354, 145 x 15) at 100 %: the thumb's centre column at x 456 is white from top to bottom.
    const auto image = snapshot();
    for (int y = 355; y <= 367; ++y)
        expectColourNear (image.getPixelAt (456, y), juce::Colours::white, ("thumb row " + juce::String (y)).toRawUTF8());
    // Left of the thumb the track is a 2-pixel white line through the middle, dark above it.
    expectColourNear (image.getPixelAt (400, 361), juce::Colours::white, "value track");
    EXPECT_LT (image.getPixelAt (400, 356).getBrightness(), 0.5f);
}

TEST_F (EditorSnapshotTest, PageButtonDrawsNothingInAnyState)
{
    auto& button = editor->getPageButton();
    const auto drawn = [&] (bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintButton (g, highlighted, down);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;
        return false;
    };
    EXPECT_FALSE (drawn (false, false));
    EXPECT_FALSE (drawn (true, false));
    EXPECT_FALSE (drawn (true, true));
}
