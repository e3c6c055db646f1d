/*
 * Paints the editor's rotary and horizontal sliders and sets the combo box's colours. The
 * constructors store default colours, which the drawing code reads back through the slider's
 * findColour, so a colour set on a slider itself wins over the default here. Both rotary looks map
 * the slider's 0 to 1 position to an angle, then layer disc, arcs, dot and rim, sharing the
 * helpers for arc strokes and dot position. The linear look gets its position in pixels instead,
 * and leaves bar and multi-thumb sliders to the stock drawing.
 */
#include "LookAndFeels.h"

namespace
{
/** The stroke of the (transparent) standard rotary arcs. */
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float lineWidth)
{
    juce::Path arc;
    // The last argument starts a new sub-path; without it a line would run to the arc from the
    // path's current point.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, { lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

/** Point at `distance` from `centre` for a rotary angle measured clockwise from twelve o'clock. */
juce::Point<float> pointOnCircle (juce::Point<float> centre, float distance, float angle)
{
    // cos and sin measure from three o'clock, hence the quarter turn back. With y growing
    // downwards, angle 0 gives (0, -distance), the top, and half pi gives (distance, 0), the
    // right.
    const auto a = angle - juce::MathConstants<float>::halfPi;
    return { centre.x + distance * std::cos (a), centre.y + distance * std::sin (a) };
}

// The arcs are still stroked, but with zero alpha, so they stay invisible until a slider overrides
// these two colours. The thumb colour paints the dot.
void setTransparentArcColours (juce::LookAndFeel& lf)
{
    lf.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    lf.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentWhite);
    lf.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentWhite);
}
} // namespace

//==============================================================================
LargeKnobLookAndFeel::LargeKnobLookAndFeel() { setTransparentArcColours (*this); }
LargeKnobLookAndFeel::~LargeKnobLookAndFeel() = default;

void LargeKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The disc is not offset by x and y: the slider's layout gives this knob its whole bounds.
    const juce::Rectangle<float> disc (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f);
    g.setColour (knobAccentColour());
    g.fillEllipse (disc);

    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (10.0f);
    const auto centre = area.getCentre();
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.2f;
    const auto lineWidth = juce::jmin (radius * 0.5f, 8.0f);
    // Half the line width comes off so that the stroke's outer edge, not its middle, lies on the
    // radius.
    const auto arcRadius = radius - lineWidth * 0.5f;

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    strokeArc (g, centre, arcRadius, rotaryStartAngle, rotaryEndAngle, lineWidth);

    // With a range of 1.2 pi to 2.8 pi, a position of 0.5 gives 2 pi: the dot stands at twelve
    // o'clock.
    const auto valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // A disabled slider loses its value arc but keeps its dot, so the setting can still be read.
    if (slider.isEnabled())
    {
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        strokeArc (g, centre, arcRadius, rotaryStartAngle, valueAngle, lineWidth);
    }

    const auto dotSize = lineWidth * 2.0f;
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (dotSize, dotSize).withCentre (pointOnCircle (centre, arcRadius, valueAngle)));

    // The rim is centred on the disc's edge; the disc's one-pixel inset keeps its outer half
    // inside the bounds.
    g.setColour (juce::Colours::white);
    g.drawEllipse (disc, 1.0f);
}

juce::Slider::SliderLayout LargeKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // The standard layout takes any text box out of the bounds first. Disc and dot share a centre
    // only while the remaining area starts at 0, 0.
    return juce::LookAndFeel_V4::getSliderLayout (slider);
}

//==============================================================================
DotKnobLookAndFeel::DotKnobLookAndFeel() { setTransparentArcColours (*this); }
DotKnobLookAndFeel::~DotKnobLookAndFeel() = default;

void DotKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Rectangle<float> disc (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f);
    g.setColour (knobColour);
    g.fillEllipse (disc);

    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (10.0f);
    const auto centre = area.getCentre();
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.5f;
    const auto lineWidth = juce::jmin (radius * 0.5f, 8.0f);
    // This inset follows the knob's width rather than the line width, so the arc's distance from
    // the dot's circle changes with the knob's size.
    const auto arcRadius = radius - arcInsetFactor * (float) width;

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    strokeArc (g, centre, arcRadius, rotaryStartAngle, rotaryEndAngle, lineWidth);

    const auto valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    if (slider.isEnabled())
    {
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        strokeArc (g, centre, arcRadius, rotaryStartAngle, valueAngle, lineWidth);
    }

    const auto dotSize = dotSizeFactor * (float) width;
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    // The dot circles just outside the radius, independent of the arc's inset. At a width and
    // height of 53 the area is 33 across, the radius 13.2 and the dot's centre 14.2 from the
    // middle.
    g.fillEllipse (juce::Rectangle<float> (dotSize, dotSize).withCentre (pointOnCircle (centre, radius + 1.0f, valueAngle)));

    g.setColour (juce::Colours::white);
    g.drawEllipse (disc, rimThickness);
}

juce::Slider::SliderLayout DotKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return juce::LookAndFeel_V4::getSliderLayout (slider);
}

//==============================================================================
HorizontalSliderLookAndFeel::HorizontalSliderLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    setColour (juce::Slider::backgroundColourId, juce::Colour::fromString ("FF8a8a8a"));
    setColour (juce::Slider::trackColourId, juce::Colours::white);
}

HorizontalSliderLookAndFeel::~HorizontalSliderLookAndFeel() = default;

void HorizontalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                    float minSliderPos, float maxSliderPos,
                                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The drawing below has one thumb and ignores the minimum and maximum positions, so styles
    // that need more go to the base class.
    if (slider.isBar() || slider.isTwoValue() || slider.isThreeValue())
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto horizontal = slider.isHorizontal();
    // The track starts at the low end: left when horizontal, bottom when vertical, where y +
    // height is the larger coordinate.
    const juce::Point<float> start (horizontal ? (float) x : (float) x + (float) width * 0.5f,
                                    horizontal ? (float) y + (float) height * 0.5f : (float) (height + y));
    const juce::Point<float> end (horizontal ? (float) (width + x) : start.x, horizontal ? start.y : (float) y);
    // sliderPos is already a pixel coordinate along the track. With x = 10 and width = 125, a
    // middle value arrives as 72.5 and is used unscaled.
    const juce::Point<float> value (horizontal ? sliderPos : start.x, horizontal ? start.y : sliderPos);
    const juce::PathStrokeType stroke (trackThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path background;
    background.startNewSubPath (start);
    background.lineTo (end);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (background, stroke);

    // Drawn over the full-length background, so the grey remains visible only beyond the value.
    juce::Path valueTrack;
    valueTrack.startNewSubPath (start);
    valueTrack.lineTo (value);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, stroke);

    // The returned size serves as the dot's diameter here, so the dot extends half of it to either
    // side of the value.
    const auto thumb = (float) getSliderThumbRadius (slider);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (thumb, thumb).withCentre (value));
}

// JUCE's standard layout also insets a linear track by this amount at both ends, so changing it
// alters the track's length as well as the dot.
int HorizontalSliderLookAndFeel::getSliderThumbRadius (juce::Slider&) { return thumbSize; }

juce::Slider::SliderLayout HorizontalSliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return juce::LookAndFeel_V4::getSliderLayout (slider);
}

//==============================================================================
WhiteComboLAF::WhiteComboLAF()
{
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
    // The cast selects the 0 to 255 overload of withAlpha rather than the float one; 0x40 is 64 of
    // 255, about a quarter opaque.
    setColour (juce::ComboBox::outlineColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
    setColour (juce::ComboBox::textColourId, juce::Colours::black);
    // A combo box opens its menu with its own look-and-feel, which is why the menu's colours are
    // set here too.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::white);
    setColour (juce::PopupMenu::textColourId, juce::Colours::black);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    // 0x26 is 38 of 255, about 15 percent black, which over the white menu gives a light grey.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x26));
}

WhiteComboLAF::~WhiteComboLAF() = default;
