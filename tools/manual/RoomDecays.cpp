/*
 * Renders every factory room's impulse response through the plug-in's processor and draws the
 * decay curves as one picture. renderRoomDecays() comes first and gives one curve per preset in
 * table order; drawRoomDecays() groups them by family name, gives each family a panel and puts
 * notes in the next free cell. One end time, taken from the slowest room, is shared by the panels,
 * so slopes can be compared between them. The results point into the preset table instead of
 * copying it.
 */
#include "RoomDecays.h"
#include "ParameterUnits.h"
#include "PlotFrame.h"
#include "PluginProcessor.h"

#include <cmath>

namespace
{
constexpr int imageWidth = 1920, imageHeight = 1040;
constexpr int columns = 4, rows = 2;
constexpr double floorDb = -70.0;     // the axis' bottom: below the -60 dB of a T60
constexpr float lastShownDb = -65.0f; // the slowest room's curve is shown down to here
constexpr int blockSize = 512;

// Picked by a room's position in its family; a fourth size would take the first colour again.
const juce::Colour sizeColours[] { juce::Colour (0xff4fc3c9), juce::Colour (0xff7fd37a), juce::Colour (0xfff0a04b) };

/** "Dark Room" of "Dark Room M", and "M". */
juce::String familyOf (const juce::String& room) { return room.upToLastOccurrenceOf (" ", false, false); }
juce::String sizeOf (const juce::String& room) { return room.fromLastOccurrenceOf (" ", false, false); }

juce::AudioBuffer<float> impulseResponse (int roomIndex, double sampleRate)
{
    // Each room gets a processor of its own, so no tail carries over from the one before. The
    // preset is loaded before prepareToPlay(), and the tail length is read after both.
    QuellarRoomAudioProcessor processor;
    processor.loadPreset (roomIndex);
    processor.prepareToPlay (sampleRate, blockSize);

    // As quellar-render's analysis: the impulse comes once the cuts have glided from where
    // playback starts them to their settings (2 ms), so the response is the settled reverb's.
    const auto settleSamples = (int) std::ceil (0.01 * sampleRate);
    const auto responseSamples = (int) std::ceil (processor.getTailLengthSeconds() * sampleRate);
    // At 48 kHz the lead-in is 480 samples, so the impulse sits at index 480 and a 2 s tail makes
    // the buffer 96480 samples long.
    juce::AudioBuffer<float> buffer (2, settleSamples + responseSamples);
    buffer.clear();
    buffer.setSample (0, settleSamples, 1.0f);
    buffer.setSample (1, settleSamples, 1.0f);

    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // The block refers to the buffer's own memory, so the output replaces the input in place.
        // The last block is cut to what is left: 96480 samples give 188 full blocks and one of
        // 224.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, buffer.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
    processor.releaseResources();

    // Dropping the lead-in puts the impulse at index 0, so the curve's time starts with it.
    juce::AudioBuffer<float> response (2, responseSamples);
    for (int channel = 0; channel < 2; ++channel)
        response.copyFrom (channel, 0, buffer, channel, settleSamples, responseSamples);
    return response;
}

// Reads one sample of the curve per horizontal pixel: the pixel becomes seconds, then an index, so
// 0.5 s at 48 kHz reads sample 24000. A curve shorter than the axis ends where its data does.
void drawCurve (juce::Graphics& g, const chart::Scale& x, const chart::Scale& y, const DecayCurve& curve, juce::Colour colour)
{
    juce::Path path;
    auto started = false;
    const auto last = (int) curve.levelDb.size();
    for (auto px = x.from; px <= x.to; px += 1.0f)
    {
        const auto i = (int) (x.unmap (px) * curve.sampleRate);
        if (i >= last)
            break;
        // Levels are held at -80 dB, 10 below the axis, so minus infinity still gives a finite
        // point; the caller's clip hides what lies under the plot.
        const auto py = y.map (juce::jmax (floorDb - 10.0, (double) curve.levelDb[(size_t) i]));
        if (started)
            path.lineTo (px, py);
        else
            path.startNewSubPath (px, py);
        started = true;
    }
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawFamily (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& family, const std::vector<const RoomDecay*>& rooms,
                 double endSeconds)
{
    const auto plot = chart::drawPanel (g, area, family);
    const chart::Scale x { 0.0, endSeconds, plot.getX(), plot.getRight() };
    // The scale runs from the plot's bottom to its top because y grows downwards on screen, so 0
    // dB lands on the upper edge.
    const chart::Scale y { floorDb, 0.0, plot.getBottom(), plot.getY() };

    chart::drawVerticalAxis (g, plot, y, "Energy left (dB)", chart::linearTicks (floorDb, 0.0, 7), [] (double v) { return juce::String ((int) v); });
    const auto timeTicks = chart::linearTicks (0.0, endSeconds, 6);
    chart::drawHorizontalAxis (g, plot, x, "Time (s)", timeTicks,
                               [&] (double v) { return chart::formatTick (v, timeTicks.size() > 1 ? timeTicks[1] : 1.0); });

    {
        // The clip lasts for this block alone: curves are cut at the plot's edge, and the legend
        // below is drawn without it.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plot.toNearestInt());

        // -60 dB: the fall a T60 is defined by.
        juce::Path line;
        line.startNewSubPath (plot.getX(), y.map (-60.0));
        line.lineTo (plot.getRight(), y.map (-60.0));
        juce::Path dashed;
        const float dashes[] { 8.0f, 6.0f };
        juce::PathStrokeType (1.5f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (chart::Palette::axisText.withAlpha (0.6f));
        // createDashedStroke() yields the outline of the dashes, so the path is filled, not
        // stroked.
        g.fillPath (dashed);

        for (size_t i = 0; i < rooms.size(); ++i)
            drawCurve (g, x, y, rooms[i]->curve, sizeColours[i % std::size (sizeColours)]);
    }

    // Legend: each size with its decay setting, top right where the curves have left.
    g.setFont (chart::font (16.0f));
    for (size_t i = 0; i < rooms.size(); ++i)
    {
        const auto& room = *rooms[i]->room;
        const auto entry = juce::Rectangle<float> (plot.getRight() - 250.0f, plot.getY() + 12.0f + 26.0f * (float) i, 240.0f, 22.0f);
        g.setColour (sizeColours[i % std::size (sizeColours)]);
        g.fillRect (entry.withWidth (24.0f).withSizeKeepingCentre (24.0f, 4.0f));
        g.setColour (chart::Palette::title);
        g.drawText (sizeOf (room.name) + "  decay " + juce::String (room.decay) + " " + parameterUnit (quellar::ParamID::decay) + ", size "
                        + juce::String (room.roomSize) + " " + parameterUnit (quellar::ParamID::roomSize),
                    entry.withTrimmedLeft (32.0f), juce::Justification::centredLeft);
    }
}

void drawNotes (juce::Graphics& g, juce::Rectangle<float> area, double sampleRate)
{
    g.setColour (chart::Palette::panel);
    g.fillRoundedRectangle (area, 10.0f);
    auto text = area.reduced (24.0f, 20.0f);

    g.setColour (chart::Palette::title);
    g.setFont (chart::font (21.0f, true));
    g.drawText ("How to read these", text.removeFromTop (34.0f), juce::Justification::centredLeft);

    g.setColour (chart::Palette::axisText);
    g.setFont (chart::font (17.0f));
    const juce::String notes[] {
        "Each curve is the energy of the impulse response still to come, relative to the whole "
        "(Schroeder backward integration), left and right summed.",
        "Rendered in-process at " + juce::String (sampleRate / 1000.0, 0) + " kHz, fully wet, with each room's own settings.",
        "The dashed line marks -60 dB, the fall by which a T60 is defined.",
    };
    text.removeFromTop (12.0f);
    for (const auto& paragraph : notes)
    {
        g.drawMultiLineText (paragraph, (int) text.getX(), (int) text.getY(), (int) text.getWidth());
        // drawMultiLineText() does not report how tall its text became, so the paragraph is laid
        // out again at the same width to move the next one down by that height plus 18 pixels.
        juce::GlyphArrangement lines;
        lines.addJustifiedText (g.getCurrentFont(), paragraph, text.getX(), text.getY(), text.getWidth(), juce::Justification::left);
        text.removeFromTop (lines.getBoundingBox (0, -1, true).getHeight() + 18.0f);
    }
}

/** Time shown on every panel: until the slowest room has fallen to lastShownDb, rounded up. */
double sharedEndSeconds (const std::vector<RoomDecay>& decays)
{
    // Starting at 0.1 s gives the axis a length even when there are no rooms.
    double longest = 0.1;
    for (const auto& room : decays)
        longest = juce::jmax (longest, room.curve.timeAt (lastShownDb));
    const auto step = chart::niceStep (longest, 6);
    // Rounding up to a whole step ends the axis on a multiple of it: 2.3 s with a step of 0.5
    // becomes 2.5 s.
    return std::ceil (longest / step) * step;
}
} // namespace

std::vector<RoomDecay> renderRoomDecays (double sampleRate)
{
    std::vector<RoomDecay> decays;
    for (size_t i = 0; i < quellar::RoomPresets.size(); ++i)
        decays.push_back ({ &quellar::RoomPresets[i], analyseDecay (impulseResponse ((int) i, sampleRate), sampleRate) });
    return decays;
}

juce::Image drawRoomDecays (const std::vector<RoomDecay>& decays, double sampleRate)
{
    juce::Image image (juce::Image::RGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    g.fillAll (chart::Palette::background);

    auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) imageWidth, (float) imageHeight).reduced (24.0f, 16.0f);
    g.setColour (chart::Palette::title);
    g.setFont (chart::font (32.0f, true));
    g.drawText (juce::String::fromUTF8 ("Quellar Room  \xe2\x80\x94  energy decay of the 21 factory rooms"), area.removeFromTop (56.0f),
                juce::Justification::centredLeft);

    // The families in table order, each with its sizes in table order.
    std::vector<std::pair<juce::String, std::vector<const RoomDecay*>>> families;
    for (const auto& room : decays)
    {
        // The name is compared with the last family alone, so the sizes of a family must follow
        // one another in the table; a family met again later would get a second panel.
        if (families.empty() || families.back().first != familyOf (room.room->name))
            families.push_back ({ familyOf (room.room->name), {} });
        families.back().second.push_back (&room);
    }

    const auto endSeconds = sharedEndSeconds (decays);
    constexpr float gap = 16.0f;
    const auto cellWidth = (area.getWidth() - gap * (columns - 1)) / columns;
    const auto cellHeight = (area.getHeight() - gap * (rows - 1)) / rows;
    const auto cell = [&] (int index)
    {
        // Cells fill row by row: index 5 is column 1 of row 1, so with cells of 456 by 468 pixels
        // it starts 472 to the right of the area's corner and 484 below it.
        return juce::Rectangle<float> (area.getX() + (float) (index % columns) * (cellWidth + gap),
                                       area.getY() + (float) (index / columns) * (cellHeight + gap), cellWidth, cellHeight);
    };

    // At most eight families are drawn. With seven, the notes take cell 7; with eight, no cell is
    // free and they are left out.
    for (size_t i = 0; i < families.size() && (int) i < columns * rows; ++i)
        drawFamily (g, cell ((int) i), families[i].first, families[i].second, endSeconds);
    if ((int) families.size() < columns * rows)
        drawNotes (g, cell ((int) families.size()), sampleRate);
    return image;
}
