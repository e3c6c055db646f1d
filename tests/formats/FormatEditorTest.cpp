// Each format's editor through its own hosting on the test display, at the host's scale factors,
// as on a HiDPI screen: the window's size, a click on a scaled control, and page pictures drawn
// for the scale rather than stretched (measured on the screen against the 100 % one stretched).
#include "EditorLayout.h"
#include "FormatHost.h"
#include "ScreenTools.h"
#include "Sharpness.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace quellar;
using namespace quellar::test;

namespace
{
constexpr int mixIndex = 24;

/** The host scales each format is opened at, each with how much sharper its screen must be than
    the screen of the scale before it stretched to its size (measured on the top bar: at 150 %
    about 1.55 times the 100 % screen, at 200 % 3.6 times it, at 300 % 1.7 times the 200 % one,
    which without the pictures drawn at 3x is 1.0). */
struct HostScale
{
    float scale;
    float sharperThanStretched;
};
constexpr HostScale hostScales[] { { 1.0f, 0.0f }, { 1.5f, 1.3f }, { 2.0f, 2.0f }, { 3.0f, 1.5f } };

/** A point 30 window pixels into the MIX slider from its left end, where the layout table puts it. */
juce::Point<float> nearTheLeftEndOfMix()
{
    for (const auto& spec : layout::controls)
        if (juce::StringRef (spec.paramId) == juce::StringRef (ParamID::mix))
            return { spec.control.x * 0.5f + 30.0f, (spec.control.y + spec.control.h * 0.5f) * 0.5f };
    return {};
}

class FormatEditorTest : public testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (FormatEditorTest, OpensAtTheHostScaleSharpAndAClickMovesTheRightParameter)
{
    std::string error;
    auto host = openFormat (GetParam(), error);
    ASSERT_NE (host, nullptr) << error;
    host->prepare (48000.0, 512); // as a session holds it: JUCE's LV2 hosting runs an LV2 editor only then

    juce::Image at100, previous;
    std::vector<float> clickedValues;
    for (const auto [scale, sharperThanStretched] : hostScales)
    {
        SCOPED_TRACE (std::to_string (scale));
        host->setNormalised (mixIndex, 1.0f);
        auto editor = host->openEditor (scale);
        ASSERT_NE (editor, nullptr);

        const juce::Rectangle<int> expected (0, 0, juce::roundToInt (800.0f * scale), juce::roundToInt (400.0f * scale));
        EXPECT_TRUE (runMainThreadUntil (*host, [&] { return editor->screenArea() == expected; })) << editor->screenArea().toString();

        // JUCE 8's LV2 hosting sizes its window from the UI's own request, but on a bare X server
        // it leaves the window it embeds the UI in unmapped: nothing of the UI can be seen or
        // clicked there. The LV2 editor is the same editor as the other formats' (and the
        // in-process tests check it at every scale).
        if (GetParam() == Format::lv2)
            continue;

        // The plug-in paints in its own time: look until the front page's blue shows at the bottom.
        juce::Image screen;
        const auto bottom = juce::Point<float> (400.0f, 390.0f) * scale;
        EXPECT_TRUE (runMainThreadUntil (*host, [&]
        {
            screen = grabScreen (expected);
            const auto backdrop = screen.getPixelAt ((int) bottom.x, (int) bottom.y);
            return backdrop.getBlue() > backdrop.getRed() + 10;
        }));

        if (previous.isValid())
        {
            const auto reference = scale > 2.0f ? previous : at100;
            const auto sharp = highFrequencyShare (topBarOf (screen, scale));
            const auto stretchedShare = highFrequencyShare (topBarOf (stretched (reference, expected.getWidth(), expected.getHeight()), scale));
            std::cout << formatName (GetParam()) << " at " << scale << ": top bar's share above half Nyquist " << sharp
                      << ", the " << juce::roundToInt (100.0f * (float) reference.getWidth() / 800.0f) << " % screen stretched "
                      << stretchedShare << std::endl;
            EXPECT_GT (sharp, sharperThanStretched * stretchedShare);
        }
        else
            at100 = screen;
        previous = screen;

        clickAt ((nearTheLeftEndOfMix() * scale).roundToInt());
        EXPECT_TRUE (runMainThreadUntil (*host, [&] { return host->normalisedValue (mixIndex) < 0.5f; }))
            << "MIX is still at " << host->normalisedValue (mixIndex);
        clickedValues.push_back (host->normalisedValue (mixIndex));
        editor.reset();
        host->runMainThread();
    }

    // The same place in the window gives the same value at every scale.
    for (const auto value : clickedValues)
        EXPECT_NEAR (value, clickedValues.front(), 0.02f);
}

INSTANTIATE_TEST_SUITE_P (Formats, FormatEditorTest, testing::Values (Format::vst3, Format::lv2, Format::clap),
                          [] (const testing::TestParamInfo<Format>& row) { return std::string (formatName (row.param)); });
