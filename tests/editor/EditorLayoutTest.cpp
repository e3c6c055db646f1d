// Window bounds of every control on both pages. The expected numbers are written out here, not
// taken from the editor's table, so a wrong design value or rounding shows up.
#include "EditorTestSupport.h"

using namespace quellar;
using namespace quellar::test;

namespace
{
enum class Part
{
    slider,
    caption,
    selector
};

// One row pairs a control with its bounds in window pixels, relative to the editor's top left
// corner.
struct ExpectedBounds
{
    // Looks up sliders and captions; for the selector row it serves only as the label in failure
    // messages, because find() ignores it there.
    const char* id;
    Part part;
    int x, y, w, h;
};

// Rows cover both pages, front page first. An id with a knob or slider appears twice, once per
// Part, so a moved control usually means changing its caption row too: focusStrength's knob ends
// at y 147 + 53 = 200 and its caption starts at 206.
const ExpectedBounds expectedLayout[] {
    { "focusStrength", Part::slider, 100, 147, 53, 53 },
    { "focusRecovery", Part::slider, 100, 241, 53, 53 },
    { "preDelay", Part::slider, 251, 241, 53, 53 },
    { "decay", Part::slider, 328, 149, 145, 145 }, // 327.5 rounds to the even 328
    { "diffusion", Part::slider, 495, 241, 53, 53 },
    { "colorAir", Part::slider, 646, 147, 53, 53 },
    { "colorWarmth", Part::slider, 646, 241, 53, 53 },
    { "focusStrength", Part::caption, 77, 206, 100, 16 }, // every caption: 16.5 rounds to 16
    { "focusRecovery", Part::caption, 77, 300, 100, 16 },
    { "preDelay", Part::caption, 228, 300, 100, 16 },
    { "decay", Part::caption, 350, 300, 100, 16 },
    { "diffusion", Part::caption, 472, 300, 100, 16 },
    { "colorAir", Part::caption, 623, 206, 100, 16 },
    { "colorWarmth", Part::caption, 623, 300, 100, 16 },
    { "inputGain", Part::slider, 95, 354, 145, 15 }, // 353.5 rounds to 354
    { "mix", Part::slider, 326, 354, 145, 15 },
    { "outputGain", Part::slider, 558, 354, 145, 15 },
    { "inputGain", Part::caption, 139, 373, 59, 16 },
    { "mix", Part::caption, 371, 373, 59, 16 },
    { "outputGain", Part::caption, 602, 373, 59, 16 },
    { "verbAlgo", Part::selector, 275, 94, 250, 40 },
    { "roomSize", Part::slider, 101, 134, 53, 53 },
    { "width", Part::slider, 101, 241, 53, 53 },
    { "dampingHiFreq", Part::slider, 237, 134, 53, 53 },
    { "dampingHiMult", Part::slider, 237, 241, 53, 53 },
    { "dampingLoFreq", Part::slider, 373, 134, 53, 53 },
    { "dampingLoMult", Part::slider, 373, 241, 53, 53 },
    { "modRate", Part::slider, 510, 134, 53, 53 },
    { "modDepth", Part::slider, 510, 241, 53, 53 },
    { "eqHiCut", Part::slider, 646, 134, 53, 53 },
    { "eqLoCut", Part::slider, 646, 241, 53, 53 },
    { "roomSize", Part::caption, 78, 193, 100, 16 },
    { "width", Part::caption, 78, 300, 100, 16 },
    { "dampingHiFreq", Part::caption, 214, 193, 100, 16 },
    { "dampingHiMult", Part::caption, 214, 300, 100, 16 },
    { "dampingLoFreq", Part::caption, 350, 193, 100, 16 },
    { "dampingLoMult", Part::caption, 350, 300, 100, 16 },
    { "modRate", Part::caption, 486, 193, 100, 16 },
    { "modDepth", Part::caption, 486, 300, 100, 16 },
    { "eqHiCut", Part::caption, 622, 193, 100, 16 },
    { "eqLoCut", Part::caption, 622, 300, 100, 16 },
};

// Each id here and in advancedIds must have both a slider and a caption, since expectVisibleSet
// looks up the two. The room selector has neither, so it is checked separately.
const char* const frontIds[] { "focusStrength", "focusRecovery", "preDelay", "decay", "diffusion",
                               "colorAir", "colorWarmth", "inputGain", "mix", "outputGain" };
const char* const advancedIds[] { "roomSize", "width", "dampingHiFreq", "dampingHiMult", "dampingLoFreq",
                                  "dampingLoMult", "modRate", "modDepth", "eqHiCut", "eqLoCut" };

// The one page button changes place and width with the page: it ends at x 655 + 136 = 791 on the
// front page and starts at x 10 on the advanced one.
const juce::Rectangle<int> frontPageButton { 655, 13, 136, 29 };
const juce::Rectangle<int> advancedPageButton { 10, 13, 144, 29 };

// GoogleTest builds a new fixture for each test, so each starts with its own processor and a
// freshly opened editor on page 0, whatever page the previous test left.
class EditorLayoutTest : public EditorFixture
{
protected:
    juce::Component* find (const ExpectedBounds& row)
    {
        switch (row.part)
        {
            case Part::slider:   return editor->findSlider (row.id);
            case Part::caption:  return editor->findCaption (row.id);
            case Part::selector: return &editor->getRoomSelector();
        }
        // Reached only by a Part without a case above; the null result then fails the assertion in
        // expectLayout.
        return nullptr;
    }

    // Checks the whole table whichever page is showing, so hidden controls must keep their bounds
    // too. Only the page button's rectangle depends on the page, which is why the caller passes it
    // in.
    void expectLayout (const juce::Rectangle<int>& pageButton)
    {
        EXPECT_EQ (editor->getWidth(), 800);
        EXPECT_EQ (editor->getHeight(), 400);

        for (const auto& row : expectedLayout)
        {
            auto* component = find (row);
            // A fatal assertion leaves only this function: the remaining rows and the button check
            // are skipped, but the calling test carries on with its next step.
            ASSERT_NE (component, nullptr) << row.id;
            EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (row.x, row.y, row.w, row.h))
                << row.id << (row.part == Part::caption ? " caption" : "");
            // getBounds() is relative to the parent, so the numbers above are window positions
            // only while the editor itself is the direct parent.
            EXPECT_EQ (component->getParentComponent(), editor.get()) << row.id;
        }
        EXPECT_EQ (editor->getPageButton().getBounds(), pageButton);
    }

    // Checks both directions: the controls of the current page must be visible and those of the
    // other page hidden. A control left showing after a switch fails just like a missing one.
    void expectVisibleSet (bool front)
    {
        for (auto* id : frontIds)
        {
            EXPECT_EQ (editor->findSlider (id)->isVisible(), front) << id;
            EXPECT_EQ (editor->findCaption (id)->isVisible(), front) << id;
        }
        for (auto* id : advancedIds)
        {
            EXPECT_EQ (editor->findSlider (id)->isVisible(), ! front) << id;
            EXPECT_EQ (editor->findCaption (id)->isVisible(), ! front) << id;
        }
        EXPECT_EQ (editor->getRoomSelector().isVisible(), front);
        EXPECT_TRUE (editor->getPageButton().isVisible());
    }
};
} // namespace

TEST_F (EditorLayoutTest, EveryControlHasItsWindowBoundsOnBothPages)
{
    expectLayout (frontPageButton);
    editor->setPage (1);
    expectLayout (advancedPageButton);
    editor->setPage (0);
    // Going back must restore the front rectangle, which catches a button that moves only on the
    // way to the advanced page.
    expectLayout (frontPageButton);
}

TEST_F (EditorLayoutTest, EachPageShowsOnlyItsOwnControls)
{
    expectVisibleSet (true);
    editor->setPage (1);
    expectVisibleSet (false);
    editor->setPage (2); // any non-zero page is the advanced one
    expectVisibleSet (false);
    EXPECT_EQ (editor->getPageButton().getBounds(), advancedPageButton);
    editor->setPage (0);
    expectVisibleSet (true);
}

TEST_F (EditorLayoutTest, PageButtonIsOnTopAndPointsAtTheArrow)
{
    auto& button = editor->getPageButton();
    EXPECT_EQ (button.getName(), "pageNav");
    EXPECT_TRUE (button.isAlwaysOnTop());
    // getComponentAt returns the topmost component at a point, so comparing addresses proves that
    // nothing covers the button there. The centres work out as (655 + 68, 13 + 14) = (723, 27)
    // here and (82, 27) on the advanced page.
    EXPECT_EQ (editor->getComponentAt (frontPageButton.getCentre()), &button);
    editor->setPage (1);
    EXPECT_EQ (editor->getComponentAt (advancedPageButton.getCentre()), &button);
}

TEST_F (EditorLayoutTest, KnobsAndSlidersShowNoTextBoxAndUseTheirLooks)
{
    // A sample of the large knob, a small knob from each page and a horizontal slider.
    for (auto* id : { "decay", "focusStrength", "roomSize", "mix" })
    {
        auto* slider = editor->findSlider (id);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox) << id;
        EXPECT_EQ (slider->getName(), id);
    }
    EXPECT_EQ (editor->findSlider ("decay")->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (editor->findSlider ("mix")->getSliderStyle(), juce::Slider::LinearHorizontal);
    // The pointer form of dynamic_cast yields null for another type, so a wrong look fails the
    // expectation instead of throwing. One control stands for each look.
    EXPECT_NE (dynamic_cast<LargeKnobLookAndFeel*> (&editor->findSlider ("decay")->getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<DotKnobLookAndFeel*> (&editor->findSlider ("eqLoCut")->getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<HorizontalSliderLookAndFeel*> (&editor->findSlider ("outputGain")->getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<WhiteComboLAF*> (&editor->getRoomSelector().getLookAndFeel()), nullptr);
}

namespace
{
struct PanelContents
{
    // Used only to label failure messages.
    const char* caption;
    int page;
    juce::Rectangle<int> frame; // in picture pixels, as printed on the page picture
    const char* first;
    const char* second;
};

// Frames are in pixels of the 1600 x 800 page pictures, twice the window's size, and must be
// edited together with the pictures.
const PanelContents panels[] {
    { "FOCUS", 0, { 136, 188, 238, 479 }, "focusStrength", "focusRecovery" },
    { "COLOR", 0, { 1226, 188, 238, 479 }, "colorAir", "colorWarmth" },
    { "SPACE", 1, { 135, 119, 238, 600 }, "roomSize", "width" },
    { "HI DAMP", 1, { 408, 119, 238, 600 }, "dampingHiFreq", "dampingHiMult" },
    { "LO DAMP", 1, { 680, 119, 238, 600 }, "dampingLoFreq", "dampingLoMult" },
    { "MOD", 1, { 953, 119, 238, 600 }, "modRate", "modDepth" },
    { "EQ", 1, { 1225, 119, 238, 600 }, "eqHiCut", "eqLoCut" },
};
} // namespace

TEST_F (EditorLayoutTest, PanelControlsSitInsideThePrintedFrames)
{
    for (const auto& panel : panels)
    {
        // The page has to be set before the picture is fetched, because getBackgroundImage()
        // returns the picture of the current page.
        editor->setPage (panel.page);
        const auto& picture = editor->getBackgroundImage();
        // Halving in float keeps the half pixels: FOCUS becomes x 68 to 187 and y 94 to 333.5, and
        // the focusRecovery caption, ending at y 316, fits inside.
        const auto inWindow = panel.frame.toFloat() * 0.5f;

        for (auto* id : { panel.first, panel.second })
        {
            EXPECT_TRUE (inWindow.contains (editor->findSlider (id)->getBounds().toFloat())) << panel.caption << ": " << id;
            EXPECT_TRUE (inWindow.contains (editor->findCaption (id)->getBounds().toFloat())) << panel.caption << ": " << id << " caption";
        }

        // The frame's white line runs where the layout expects it: left, right and bottom edges.
        const auto midY = panel.frame.getCentreY();
        // Each probe lies one pixel inside the edge, as getRight() and getBottom() are already one
        // past the last pixel. For FOCUS the points are (137, 427), (372, 427) and (255, 665).
        for (const auto& [x, y] : { std::pair { panel.frame.getX() + 1, midY }, std::pair { panel.frame.getRight() - 2, midY },
                                    std::pair { panel.frame.getCentreX(), panel.frame.getBottom() - 2 } })
        {
            const auto pixel = picture.getPixelAt (x, y);
            EXPECT_GT (pixel.getBrightness(), 0.8f) << panel.caption << " frame at " << x << ", " << y;
        }
    }
}
