// Draws the editor's page pictures around the editor's own layout numbers, so every control lands
// on the artwork made for it: at twice the window size (1600 x 800, the layout's own units) for
// screens up to a scale of 200 %, and at three times it (2400 x 1200) for larger scales.
#include "ClassicFont.h"
#include "EditorLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

using namespace quellar;

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
// Angles run clockwise from 12 o'clock, as JUCE's rotary sliders count them: 1.2 pi is lower left,
// 2.8 pi lower right and the middle, 2 pi, straight up. The ticks in drawKnobWell() follow this
// range, so it has to stay equal to the one the editor's knobs turn through.
constexpr float rotaryStart = juce::MathConstants<float>::pi * 1.2f; // the sliders' default rotary range
constexpr float rotaryEnd = juce::MathConstants<float>::pi * 2.8f;

juce::Rectangle<float> toRect (const layout::DesignRect& r) { return { r.x, r.y, r.w, r.h }; }

struct Fonts
{
    juce::Typeface::Ptr typeface;

    juce::Font make (float height, float kerning = 0.0f) const { return classicFont (typeface, height, kerning); }
};

//==============================================================================
/** Night-blue room: deep gradient, a glow behind the centre knob, faint reflection rings, grain. */
void drawBackdrop (juce::Graphics& g)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) layout::pictureWidth, (float) layout::pictureHeight);

    g.setGradientFill ({ juce::Colour (0xff13244a), 0.0f, 0.0f, juce::Colour (0xff040914), 0.0f, bounds.getBottom(), false });
    g.fillAll();

    // In layout units: the horizontal middle of the picture, somewhat below the vertical one. The
    // glow and the rings share it. The glow's outer colour is the same blue with zero alpha, so it
    // fades out in its own hue.
    const juce::Point<float> centre (800.0f, 443.0f);
    juce::ColourGradient glow (juce::Colour (0xff2456b8).withAlpha (0.45f), centre, juce::Colour (0x002456b8), centre.translated (620.0f, 0.0f), true);
    g.setGradientFill (glow);
    g.fillRect (bounds);

    // Reflection rings spreading from the centre knob, fading out towards the walls.
    for (int ring = 0; ring < 22; ++ring)
    {
        // Radii grow from 190 to 988, so the outer rings run past the picture's edges and are cut
        // off there. An ellipse is 2 radii wide but 1.3 high, which flattens the rings as if seen
        // at an angle.
        const auto radius = 190.0f + (float) ring * 38.0f;
        g.setColour (juce::Colours::white.withAlpha (0.045f * (1.0f - (float) ring / 22.0f)));
        g.drawEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 1.3f).withCentre (centre), 1.2f);
    }

    // Top bar.
    g.setGradientFill ({ juce::Colour (0xff050b1a).withAlpha (0.75f), 0.0f, 0.0f, juce::Colour (0xff050b1a).withAlpha (0.25f), 0.0f, 104.0f, false });
    g.fillRect (0.0f, 0.0f, bounds.getWidth(), 104.0f);
    juce::ColourGradient line (juce::Colours::white.withAlpha (0.0f), 0.0f, 0.0f, juce::Colours::white.withAlpha (0.0f), bounds.getWidth(), 0.0f, false);
    line.addColour (0.5, juce::Colours::white.withAlpha (0.18f));
    g.setGradientFill (line);
    g.fillRect (0.0f, 104.0f, bounds.getWidth(), 2.0f);

    // Vignette.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, bounds.getCentre(), juce::Colours::black.withAlpha (0.55f), { 0.0f, 0.0f }, true);
    // The extra stop holds the middle clear: darkening starts at 55 % of the way from the centre
    // to a corner and is strongest in the corner itself.
    vignette.addColour (0.55, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillRect (bounds);
}

/** Film grain, so the large gradients do not band. */
void addGrain (juce::Image& image)
{
    // A fixed seed keeps the grain the same from run to run.
    juce::Random random (20261213);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            // The shift is at most 0.0175 up or down and is drawn anew for each pixel of the
            // image, whatever its density. It changes the brightness alone, and the limit keeps
            // the result within 0 to 1.
            const auto delta = (random.nextFloat() - 0.5f) * 0.035f;
            pixels.setPixelColour (x, y, c.withBrightness (juce::jlimit (0.0f, 1.0f, c.getBrightness() + delta)));
        }
}

// Replaces each colour by its luma with the Rec. 709 weights, in which green counts most: pure
// blue, 255, becomes 18. Alpha is kept. It works on finished pixels, so anything drawn afterwards
// would keep its colour.
void makeGreyscale (juce::Image& image)
{
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            const auto luma = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (0.2126f * c.getRed() + 0.7152f * c.getGreen() + 0.0722f * c.getBlue()));
            pixels.setPixelColour (x, y, juce::Colour (luma, luma, luma, c.getAlpha()));
        }
}

//==============================================================================
void drawPanel (juce::Graphics& g, const Fonts& fonts, const layout::Frame& frame)
{
    const auto area = toRect (frame.area);
    const auto corner = 22.0f;

    juce::Path outline;
    outline.addRoundedRectangle (area, corner);
    // The shadow goes first, since the panel's translucent fill has to lie over it.
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 40, { 0, 14 }).drawForPath (g, outline);

    g.setGradientFill ({ juce::Colour (0xff1a2c55).withAlpha (0.55f), area.getX(), area.getY(), juce::Colour (0xff08122a).withAlpha (0.65f), area.getX(), area.getBottom(), false });
    g.fillPath (outline);

    // A faint inner highlight along the top edge, as if lit from above.
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.strokePath (outline, juce::PathStrokeType (10.0f), juce::AffineTransform());
    g.setColour (juce::Colours::white);
    // Drawn 1.5 units in, half the line's width, so the border stays inside the frame; the corner
    // radius shrinks by the same amount to stay concentric.
    g.drawRoundedRectangle (area.reduced (1.5f), corner - 1.5f, 3.0f);

    const auto captionArea = area.withHeight (74.0f).withTrimmedTop (14.0f);
    g.setFont (fonts.make (30.0f, 0.22f));
    g.setColour (juce::Colours::white);
    g.drawText (frame.caption, captionArea, juce::Justification::centred);

    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.fillRect (juce::Rectangle<float> (area.getWidth() * 0.42f, 2.0f).withCentre ({ area.getCentreX(), captionArea.getBottom() + 4.0f }));
}

/** Shadow, bezel and scale ticks around a knob; the knob itself is drawn by the editor. */
void drawKnobWell (juce::Graphics& g, const layout::DesignRect& rect, bool large)
{
    const auto area = toRect (rect);
    const auto centre = area.getCentre();
    const auto radius = area.getWidth() * 0.5f;

    juce::Path disc;
    disc.addEllipse (area.reduced (2.0f));
    juce::DropShadow (juce::Colours::black.withAlpha (0.75f), large ? 48 : 22, { 0, large ? 16 : 8 }).drawForPath (g, disc);

    if (large)
    {
        // The gradient reaches zero alpha at the rim of the ellipse filled with it, 70 units
        // outside the knob, so the halo ends without a visible edge.
        juce::ColourGradient halo (juce::Colour (0xff3d7bff).withAlpha (0.35f), centre, juce::Colour (0x003d7bff), centre.translated (radius + 70.0f, 0.0f), true);
        g.setGradientFill (halo);
        g.fillEllipse (area.expanded (70.0f));
    }

    // Recessed bezel ring.
    const auto bezel = area.expanded (large ? 14.0f : 7.0f);
    g.setGradientFill ({ juce::Colour (0xff02060f), bezel.getX(), bezel.getY(), juce::Colour (0xff2a3b63), bezel.getX(), bezel.getBottom(), false });
    g.fillEllipse (bezel);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawEllipse (bezel, 1.5f);

    // Scale ticks over the rotary range.
    const int ticks = large ? 41 : 11;
    const auto inner = radius + (large ? 20.0f : 12.0f);
    for (int i = 0; i < ticks; ++i)
    {
        // Dividing by ticks - 1 puts a tick on both ends of the range: 41 ticks make 40 steps of
        // 7.2 degrees, 11 make 10 steps of 28.8.
        const auto t = (float) i / (float) (ticks - 1);
        // A quarter turn is taken off because cos and sin count from 3 o'clock, the rotary angles
        // from 12. With y growing downwards the sense stays clockwise: at t = 0.5 the angle is 1.5
        // pi and the direction (0, -1), straight up.
        const auto angle = rotaryStart + t * (rotaryEnd - rotaryStart) - juce::MathConstants<float>::halfPi;
        // A large knob has a long tick at every fifth place, nine in all; a small one at the
        // first, middle and last, i = 0, 5 and 10.
        const auto major = large ? (i % 5 == 0) : (i == 0 || i == ticks - 1 || i == ticks / 2);
        const auto length = major ? (large ? 12.0f : 8.0f) : (large ? 6.0f : 5.0f);
        const juce::Point<float> direction (std::cos (angle), std::sin (angle));
        g.setColour (juce::Colours::white.withAlpha (major ? 0.7f : 0.32f));
        g.drawLine ({ centre + direction * inner, centre + direction * (inner + length) }, major ? 2.6f : 1.8f);
    }
}

void drawSliderBed (juce::Graphics& g, const layout::DesignRect& rect)
{
    const auto area = toRect (rect).expanded (10.0f, 6.0f);
    juce::Path bed;
    bed.addRoundedRectangle (area, area.getHeight() * 0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.32f));
    g.fillPath (bed);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.strokePath (bed, juce::PathStrokeType (1.5f));

    // End marks where the track (inset by the thumb) begins and ends.
    const auto inset = 30.0f;
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    // The bed is 10 units wider than the control on each side, so adding 10 and the inset puts the
    // marks 30 units inside the control's own edges.
    for (auto x : { area.getX() + 10.0f + inset, area.getRight() - 10.0f - inset })
        g.fillRect (juce::Rectangle<float> (2.0f, 16.0f).withCentre ({ x, area.getCentreY() }));
}

/** Shadow under the room selector, which the editor paints white. */
void drawSelectorShadow (juce::Graphics& g)
{
    juce::Path box;
    box.addRoundedRectangle (toRect (layout::roomSelector), 6.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 30, { 0, 10 }).drawForPath (g, box);
}

// The centre is not the middle of the drawn span: the base lies 0.4 of the size behind it and the
// tip 0.5 ahead. The colour is the one the caller has set.
void drawTriangle (juce::Graphics& g, juce::Point<float> centre, float size, bool pointsRight)
{
    juce::Path triangle;
    const auto half = size * 0.5f;
    if (pointsRight)
        triangle.addTriangle (centre.x - half * 0.8f, centre.y - half, centre.x - half * 0.8f, centre.y + half, centre.x + half, centre.y);
    else
        triangle.addTriangle (centre.x + half * 0.8f, centre.y - half, centre.x + half * 0.8f, centre.y + half, centre.x - half, centre.y);
    g.fillPath (triangle);
}

//==============================================================================
/** Our mark: a room seen from the front with a sound spreading in it. */
void drawMark (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (area.reduced (2.0f), 8.0f, 3.0f);
    const auto source = juce::Point<float> (area.getX() + area.getWidth() * 0.3f, area.getCentreY());
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (source));
    for (int i = 1; i <= 3; ++i)
    {
        juce::Path arc;
        // In a mark 58 units wide the radii are about 10, 20 and 30 around a source 17 units in,
        // so the widest arc ends near 47 and stays inside the border.
        const auto r = area.getWidth() * 0.17f * (float) i;
        // Arc angles count clockwise from 12 o'clock too, so 0.35 pi to 0.65 pi is a wedge of 54
        // degrees opening to the right.
        arc.addCentredArc (source.x, source.y, r, r, 0.0f, 0.35f * juce::MathConstants<float>::pi, 0.65f * juce::MathConstants<float>::pi, true);
        g.setColour (juce::Colours::white.withAlpha (1.0f - 0.22f * (float) i));
        g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void drawWordmark (juce::Graphics& g, const Fonts& fonts)
{
    drawMark (g, { 40.0f, 26.0f, 58.0f, 58.0f });
    g.setColour (juce::Colours::white);
    g.setFont (fonts.make (38.0f, 0.28f));
    g.drawText ("QUELLAR", juce::Rectangle<float> (116.0f, 22.0f, 320.0f, 42.0f), juce::Justification::centredLeft);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.setFont (fonts.make (17.0f, 0.42f));
    g.drawText ("BY BRENVALE", juce::Rectangle<float> (118.0f, 62.0f, 320.0f, 22.0f), juce::Justification::centredLeft);
}

/** Title artwork: the product name between two fading rules, with a ring motif. */
void drawTitle (juce::Graphics& g, const Fonts& fonts, bool withSubtitle)
{
    const auto centreX = 800.0f;
    const juce::Rectangle<float> titleArea (centreX - 260.0f, 22.0f, 520.0f, 66.0f);

    juce::ColourGradient fill (juce::Colours::white, 0.0f, titleArea.getY(), juce::Colour (0xffa9c4ff), 0.0f, titleArea.getBottom(), false);
    g.setGradientFill (fill);
    g.setFont (fonts.make (60.0f, 0.34f));
    g.drawText ("ROOM", titleArea, juce::Justification::centred);

    for (auto side : { -1.0f, 1.0f })
    {
        // The sign mirrors the rule about the centre: it runs from 615 out to 380 on the left and
        // from 985 out to 1220 on the right.
        const auto inner = centreX + side * 185.0f;
        const auto outer = centreX + side * 420.0f;
        juce::ColourGradient rule (juce::Colours::white.withAlpha (0.7f), inner, 0.0f, juce::Colours::white.withAlpha (0.0f), outer, 0.0f, false);
        g.setGradientFill (rule);
        // On the left the outer end has the smaller x, so the edges are put in order first;
        // otherwise the width would come out negative.
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (juce::jmin (inner, outer), 54.0f, juce::jmax (inner, outer), 56.0f));
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.drawEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ inner + side * 10.0f, 55.0f }), 2.0f);
    }

    if (withSubtitle)
    {
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.setFont (fonts.make (20.0f, 0.5f));
        g.drawText ("STEREO ROOM REVERB", juce::Rectangle<float> (centreX - 300.0f, 126.0f, 600.0f, 30.0f), juce::Justification::centred);
    }
}

// windowRect holds x, y, width and height. It is a reference to an array of exactly four ints, so
// a rectangle of another length does not compile.
void drawPageLink (juce::Graphics& g, const Fonts& fonts, const int (&windowRect)[4], const juce::String& text, bool pointsRight)
{
    // The page button's window rectangle, in picture pixels.
    const juce::Rectangle<float> area ((float) windowRect[0] * 2.0f, (float) windowRect[1] * 2.0f,
                                       (float) windowRect[2] * 2.0f, (float) windowRect[3] * 2.0f);
    const auto inner = area.reduced (14.0f, 6.0f);
    g.setFont (fonts.make (30.0f, 0.08f));
    g.setColour (juce::Colours::white);
    const auto triangleSize = 22.0f;

    if (pointsRight)
    {
        // The tip lies on the inner rectangle's edge, half a size from the centre given here. The
        // text is trimmed by 22 + 14 = 36 units, which leaves a gap of 14 between the two.
        drawTriangle (g, { inner.getRight() - triangleSize * 0.5f, inner.getCentreY() }, triangleSize, true);
        g.drawText (text, inner.withTrimmedRight (triangleSize + 14.0f), juce::Justification::centredRight);
    }
    else
    {
        drawTriangle (g, { inner.getX() + triangleSize * 0.5f, inner.getCentreY() }, triangleSize, false);
        g.drawText (text, inner.withTrimmedLeft (triangleSize + 14.0f), juce::Justification::centredLeft);
    }
}

/** A small line drawing at the foot of each advanced panel: what the panel does to the sound. */
void drawPanelGlyph (juce::Graphics& g, const layout::Frame& frame, int index)
{
    const auto area = toRect (frame.area);
    const juce::Rectangle<float> box (area.getCentreX() - 60.0f, area.getBottom() - 72.0f, 120.0f, 40.0f);
    juce::Path path;
    // Adds y(t) to the path for t from 0 to 1, in 61 points across the box. y counts upwards, 0 at
    // the foot and 1 at the top, so it is subtracted from the bottom.
    const auto curve = [&] (auto&& y)
    {
        for (int i = 0; i <= 60; ++i)
        {
            const auto t = (float) i / 60.0f;
            const juce::Point<float> p (box.getX() + t * box.getWidth(), box.getBottom() - y (t) * box.getHeight());
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
    };
    // Gives 0 up to `from`, 1 beyond `to`, and a rise with level ends between them: halfway, x =
    // 0.5 gives 0.25 * 2 = 0.5. The two limits must differ, as their distance is the divisor.
    const auto smoothStep = [] (float t, float from, float to)
    {
        const auto x = juce::jlimit (0.0f, 1.0f, (t - from) / (to - from));
        return x * x * (3.0f - 2.0f * x);
    };

    switch (index)
    {
        case 0: // space: a room in perspective
            path.addRectangle (box.reduced (34.0f, 2.0f));
            path.addRectangle (box.reduced (50.0f, 12.0f));
            for (auto corner : { 0, 1, 2, 3 })
            {
                const auto outer = box.reduced (34.0f, 2.0f);
                const auto inner = box.reduced (50.0f, 12.0f);
                // Corners 0 to 3 are top left, top right, bottom left and bottom right. Picking
                // the same one from both rectangles gives the line that joins them.
                const auto pick = [corner] (juce::Rectangle<float> r)
                { return juce::Point<float> (corner % 2 == 0 ? r.getX() : r.getRight(), corner < 2 ? r.getY() : r.getBottom()); };
                path.startNewSubPath (pick (outer));
                path.lineTo (pick (inner));
            }
            break;
        case 1: curve ([&] (float t) { return 0.85f - 0.65f * smoothStep (t, 0.45f, 0.85f); }); break; // highs fade
        case 2: curve ([&] (float t) { return 0.2f + 0.65f * smoothStep (t, 0.15f, 0.55f); }); break;  // lows fade
        case 3: curve ([] (float t) { return 0.5f + 0.38f * std::sin (t * twoPi * 2.0f); }); break;   // modulation
        // A rise times a fall: 0.1 at both ends and 0.85 from t = 0.3 to 0.7, where the first
        // factor has reached 1 and the fall has not begun. Indices from 4 on take this shape.
        default: curve ([&] (float t) { return 0.1f + 0.75f * smoothStep (t, 0.05f, 0.3f) * (1.0f - smoothStep (t, 0.7f, 0.95f)); }); break; // band
    }

    g.setColour (juce::Colours::white.withAlpha (0.4f));
    g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawControlsOf (juce::Graphics& g, layout::Page page)
{
    for (const auto& control : layout::controls)
    {
        if (control.page != page)
            continue;
        if (control.kind == layout::ControlKind::linear)
            drawSliderBed (g, control.control);
        else
            drawKnobWell (g, control.control, control.kind == layout::ControlKind::largeKnob);
    }
}

/** An empty picture with `density` pixels per window pixel; its graphics draw in layout units. */
juce::Image makePicture (int density)
{
    return { juce::Image::ARGB, layout::windowWidth * density, layout::windowHeight * density, true };
}

// Has to come before any drawing. A picture 2400 pixels wide over 1600 units gives a factor of
// 1.5, one of 1600 gives 1, so the drawing functions use the same numbers at both densities.
void drawInLayoutUnits (juce::Graphics& g, const juce::Image& image)
{
    g.addTransform (juce::AffineTransform::scale ((float) image.getWidth() / (float) layout::pictureWidth));
}

juce::Image drawFrontPage (const Fonts& fonts, int density)
{
    auto image = makePicture (density);
    juce::Graphics g (image);
    drawInLayoutUnits (g, image);
    drawBackdrop (g);
    // The grain is written straight into the image's pixels, so it follows the backdrop and
    // precedes the panels: borders, text and knob wells get none of their own.
    addGrain (image);

    for (const auto& frame : layout::frontFrames)
        drawPanel (g, fonts, frame);
    drawControlsOf (g, layout::Page::front);
    drawSelectorShadow (g);
    drawWordmark (g, fonts);
    drawTitle (g, fonts, true);
    drawPageLink (g, fonts, layout::pageButtonFront, "Advanced", true);

    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.setFont (fonts.make (16.0f, 0.3f));
    // The macro has to expand to a string literal, as it is joined to "v" at compile time.
    g.drawText ("v" QUELLAR_VERSION, juce::Rectangle<float> (1440.0f, 762.0f, 130.0f, 24.0f), juce::Justification::centredRight);
    return image;
}

juce::Image drawAdvancedPage (const Fonts& fonts, int density)
{
    auto image = makePicture (density);
    juce::Graphics g (image);
    drawInLayoutUnits (g, image);
    drawBackdrop (g);
    addGrain (image);

    for (size_t i = 0; i < layout::advancedFrames.size(); ++i)
    {
        drawPanel (g, fonts, layout::advancedFrames[i]);
        // The position in advancedFrames picks the glyph, so reordering the frames means
        // reordering the cases of drawPanelGlyph().
        drawPanelGlyph (g, layout::advancedFrames[i], (int) i);
    }
    drawControlsOf (g, layout::Page::advanced);
    drawTitle (g, fonts, false);
    drawPageLink (g, fonts, layout::pageButtonAdvanced, "Dashboard", false);

    // The last step, because the functions shared with the front page draw in blue; this turns
    // their finished result grey.
    makeGreyscale (image);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to a file that exists, so the old picture is removed first;
    // otherwise the new PNG would land behind the old bytes.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    // argv[3] is read when there are exactly three arguments. The text itself is compared below,
    // so "2x" is refused although getIntValue() would read it as 2.
    const juce::String density (argc == 4 ? argv[3] : "");
    if (argc != 4 || (density != "2" && density != "3"))
    {
        std::cerr << "usage: quellar_page_art <DMSans-Regular.ttf> <output folder> <2|3>\n"
                     "  2: FrontPage.png and AdvancedPage.png, 3: FrontPage3x.png and AdvancedPage3x.png\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    juce::MemoryBlock fontData;
    if (! juce::File (argv[1]).loadFileAsData (fontData))
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }

    const Fonts fonts { juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize()) };
    const juce::File folder (argv[2]);
    const auto pixelsPerWindowPixel = density.getIntValue();
    const auto suffix = pixelsPerWindowPixel == 2 ? juce::String (".png") : juce::String ("3x.png");

    // The && stops at the first failure: when the front page cannot be written, the advanced page
    // is not drawn at all.
    const auto ok = writePng (drawFrontPage (fonts, pixelsPerWindowPixel), folder.getChildFile ("FrontPage" + suffix))
                    && writePng (drawAdvancedPage (fonts, pixelsPerWindowPixel), folder.getChildFile ("AdvancedPage" + suffix));
    if (! ok)
        std::cerr << "cannot write the pictures into " << argv[2] << "\n";
    return ok ? 0 : 1;
}
