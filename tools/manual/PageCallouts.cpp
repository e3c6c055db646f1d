#include "PageCallouts.h"
#include "PlotFrame.h"
#include "PluginEditor.h"

namespace
{
constexpr float radius = 15.0f; // in pixels of the page pictures (twice the window's)
constexpr float clearance = 6.0f;

/** Beside a wide item (slider, selector, arrow), on its left unless the page's edge is there; on
    a knob, in the corner of its square the round knob leaves empty. The captions sit under the
    controls, so neither place covers one. */
juce::Point<float> calloutCentre (const EditorItem& item)
{
    const auto area = item.area;
    if (area.getWidth() > area.getHeight() * 1.5f)
    {
        const auto left = area.getX() - radius - clearance;
        return { left - radius > 0.0f ? left : area.getRight() + radius + clearance, area.getCentreY() };
    }
    const auto inset = area.getWidth() * 0.5f * (1.0f - juce::MathConstants<float>::sqrt2 * 0.5f); // corner to circle, along x and y
    const auto outward = (inset - (radius + clearance) / juce::MathConstants<float>::sqrt2);
    return area.getTopLeft() + juce::Point<float> (outward, outward);
}

void drawCallout (juce::Graphics& g, juce::Point<float> centre, int number)
{
    const auto badge = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (badge.expanded (3.0f).translated (0.0f, 1.5f));
    g.setColour (juce::Colour (0xffffc233));
    g.fillEllipse (badge);
    g.setColour (juce::Colour (0xff1a1306));
    g.drawEllipse (badge.reduced (0.75f), 1.5f);
    g.setFont (chart::font (radius * 1.25f, true));
    g.drawText (juce::String (number), badge.translated (0.0f, 0.5f), juce::Justification::centred);
}
} // namespace

juce::Image drawPageWithCallouts (QuellarRoomAudioProcessorEditor& editor, quellar::layout::Page page, float scale)
{
    editor.setPage (page == quellar::layout::Page::front ? 0 : 1);
    auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);

    juce::Graphics g (image);
    // Callouts are placed in picture pixels: twice the window's.
    g.addTransform (juce::AffineTransform::scale (scale * 0.5f));
    for (const auto& item : editorItems (page))
        drawCallout (g, calloutCentre (item), item.number);
    return image;
}
