#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The accent blue of every knob disc. */
inline juce::Colour knobAccentColour() { return juce::Colour::fromString ("FF004aad"); }

/** The big centre knob: blue disc, white rim and a white value dot on the arc circle. */
class LargeKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LargeKnobLookAndFeel();
    ~LargeKnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LargeKnobLookAndFeel)
};

/** The small knobs: like the large one, with the value dot just outside the disc's inner radius. */
class DotKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DotKnobLookAndFeel();
    ~DotKnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

private:
    juce::Colour knobColour = knobAccentColour();
    float rimThickness = 1.0f;
    float arcInsetFactor = 0.1f;
    float dotSizeFactor = 0.2f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DotKnobLookAndFeel)
};

/** IN, MIX and OUT: a 2-pixel grey line, white up to the value, and a white dot. */
class HorizontalSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HorizontalSliderLookAndFeel();
    ~HorizontalSliderLookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    static constexpr float trackThickness = 2.0f;
    static constexpr int thumbSize = 15;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalSliderLookAndFeel)
};

/** The room selector and its menu: black on white. */
class WhiteComboLAF : public juce::LookAndFeel_V4
{
public:
    WhiteComboLAF();
    ~WhiteComboLAF() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WhiteComboLAF)
};
