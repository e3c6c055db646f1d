/*
 * Builds the plug-in window from the layout tables: a page picture behind sliders, captions, a
 * room selector and a page button. The constructor creates the controls and ties them to their
 * parameters, then sets the size, which lays them out. A page change takes one route: the button
 * changes the page parameter, its attachment calls setPage, and that swaps picture and visible
 * controls. A value typed into a caption goes to the parameter as one gesture, while a drag goes
 * through the slider's attachment. Editor controls and layout entries are paired by index.
 */
#include "PluginEditor.h"
#include "ClassicFont.h"

#include <BinaryData.h>

using namespace quellar;

namespace
{
// Rounds to the nearest whole pixel: a knob width of 106.8 gives 53.4 and so 53.
int halve (float designValue) { return juce::roundToInt (designValue * 0.5f); }

// Position and size are rounded separately, so a right or bottom edge can land a pixel away from
// half its design value.
juce::Rectangle<int> toWindow (const layout::DesignRect& r)
{
    return { halve (r.x), halve (r.y), halve (r.w), halve (r.h) };
}

juce::Rectangle<int> toRectangle (const int (&r)[4]) { return { r[0], r[1], r[2], r[3] }; }

juce::String valueText (double value, const char* suffix) { return juce::String (value, 2) + suffix; }

juce::Font makeCaptionFont()
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansRegular_ttf,
                                                             (size_t) BinaryData::DMSansRegular_ttfSize);
    return classicFont (typeface, 18.0f, 0.1f);
}

/** A single, complete host gesture that moves a parameter to a plain value. */
void setAsGesture (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.beginChangeGesture();
    // The host works in the normalised 0 to 1 range, so the plain value is converted first.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
    parameter.endChangeGesture();
}
} // namespace

//==============================================================================
QuellarRoomAudioProcessorEditor::PagePictures::PagePictures()
    : front (juce::ImageFileFormat::loadFrom (BinaryData::FrontPage_png, (size_t) BinaryData::FrontPage_pngSize)),
      advanced (juce::ImageFileFormat::loadFrom (BinaryData::AdvancedPage_png, (size_t) BinaryData::AdvancedPage_pngSize))
{
}

const juce::Image& QuellarRoomAudioProcessorEditor::PagePictures::large (bool frontPage)
{
    // Each large picture is decoded the first time it is asked for and then kept, so a window that
    // stays at small scales never pays for it. A failed load leaves the image invalid and is tried
    // again on the next call.
    auto& picture = frontPage ? largeFront : largeAdvanced;
    if (! picture.isValid())
        picture = frontPage ? juce::ImageFileFormat::loadFrom (BinaryData::FrontPage3x_png, (size_t) BinaryData::FrontPage3x_pngSize)
                            : juce::ImageFileFormat::loadFrom (BinaryData::AdvancedPage3x_png, (size_t) BinaryData::AdvancedPage3x_pngSize);
    return picture;
}

//==============================================================================
QuellarRoomAudioProcessorEditor::QuellarRoomAudioProcessorEditor (QuellarRoomAudioProcessor& p,
                                                                  juce::AudioProcessorValueTreeState& vts)
    : juce::AudioProcessorEditor (p), valueTreeState (vts), labelFont (makeCaptionFont())
{
    backgroundImage = pictures->front;
    initializeControls();
    // Comes after the controls exist: setting the size calls resized(), which does nothing until
    // controlsInitialised is true.
    setSize (layout::windowWidth, layout::windowHeight);
}

//==============================================================================
void QuellarRoomAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;

    // Stays visible as a plain black background when the page picture could not be loaded.
    g.fillAll (juce::Colours::black);

    const auto& picture = getPagePicture (g.getInternalContext().getPhysicalPixelScaleFactor());
    if (! picture.isValid())
        return;

    // Scales by the picture's own size, so small and large pictures both fill the window: one 1600
    // pixels wide is drawn at 0.5 in an 800-pixel window.
    const auto transform = juce::AffineTransform::scale ((float) getWidth() / (float) picture.getWidth(),
                                                         (float) getHeight() / (float) picture.getHeight());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (picture, transform);
}

const juce::Image& QuellarRoomAudioProcessorEditor::getPagePicture (float physicalPixelsPerPixel)
{
    constexpr float largestScaleOfTheSmallPictures = 2.01f; // 200 %, and rounding just above it
    if (physicalPixelsPerPixel <= largestScaleOfTheSmallPictures || ! backgroundImage.isValid())
        return backgroundImage;
    const auto& large = pictures->large (currentPage == 0);
    // A large picture that fails to load falls back to the small one, which is then enlarged.
    return large.isValid() ? large : backgroundImage;
}

void QuellarRoomAudioProcessorEditor::resized()
{
    // Guards against a layout call that arrives while the controls are still being set up.
    if (! controlsInitialised)
        return;

    for (size_t i = 0; i < controls.size(); ++i)
    {
        controls[i].slider.setBounds (toWindow (layout::controls[i].control));
        controls[i].label.setBounds (toWindow (layout::controls[i].label));
    }

    algorithmBox.setBounds (toWindow (layout::roomSelector));
    pageButton.setBounds (toRectangle (currentPage == 0 ? layout::pageButtonFront : layout::pageButtonAdvanced));
}

//==============================================================================
void QuellarRoomAudioProcessorEditor::setPage (int page)
{
    // Set first, because updatePageVisibility and the choice of large picture in paint both read
    // it.
    currentPage = page;
    const auto front = page == 0;
    pageButton.setBounds (toRectangle (front ? layout::pageButtonFront : layout::pageButtonAdvanced));
    updatePageVisibility();
    backgroundImage = front ? pictures->front : pictures->advanced;
    repaint();
}

void QuellarRoomAudioProcessorEditor::updatePageVisibility()
{
    const auto shown = currentPage == 0 ? layout::Page::front : layout::Page::advanced;

    for (size_t i = 0; i < controls.size(); ++i)
    {
        controls[i].slider.setVisible (layout::controls[i].page == shown);
        controls[i].label.setVisible (layout::controls[i].page == shown);
    }
    algorithmBox.setVisible (shown == layout::Page::front);
}

// Rounds the parameter's normalised value to 0 or 1 and flips it with the exclusive or: 0 becomes
// 1, and 1 becomes 0.
void QuellarRoomAudioProcessorEditor::togglePage()
{
    // The page itself follows through pageAttachment, so host and editor never disagree.
    if (auto* page = valueTreeState.getParameter (ParamID::pageNum))
        setAsGesture (*page, (float) (juce::roundToInt (page->getValue()) ^ 1));
}

//==============================================================================
QuellarRoomAudioProcessorEditor::Control* QuellarRoomAudioProcessorEditor::findControl (juce::StringRef paramId)
{
    // A linear search through the layout table; an unknown id gives nullptr, which findSlider and
    // findCaption pass on to their callers.
    for (size_t i = 0; i < controls.size(); ++i)
        if (paramId == juce::StringRef (layout::controls[i].paramId))
            return &controls[i];
    return nullptr;
}

juce::Slider* QuellarRoomAudioProcessorEditor::findSlider (juce::StringRef paramId)
{
    auto* control = findControl (paramId);
    return control != nullptr ? &control->slider : nullptr;
}

juce::Label* QuellarRoomAudioProcessorEditor::findCaption (juce::StringRef paramId)
{
    auto* control = findControl (paramId);
    return control != nullptr ? &control->label : nullptr;
}

//==============================================================================
void QuellarRoomAudioProcessorEditor::setUpControl (Control& control, const layout::ControlSpec& spec)
{
    const auto linear = spec.kind == layout::ControlKind::linear;
    const auto& range = parameterSpec (spec.paramId);
    const auto* id = spec.paramId;
    const auto* caption = spec.caption;
    const auto* suffix = spec.suffix;
    auto& slider = control.slider;
    auto& label = control.label;

    // The cast gives both branches of the inner choice one common pointer type, since the two knob
    // classes are related only through their base.
    if (linear)
        slider.setLookAndFeel (&horizontalSliderLookAndFeel);
    else
        slider.setLookAndFeel (spec.kind == layout::ControlKind::largeKnob ? static_cast<juce::LookAndFeel*> (&largeKnobLookAndFeel)
                                                                          : &dotKnobLookAndFeel);
    slider.setSliderStyle (linear ? juce::Slider::LinearHorizontal : juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (range.minimum, range.maximum);
    slider.setName (id);
    slider.setTextValueSuffix (suffix);
    // Both flags are false, so neither dragging nor hovering opens a value bubble; the caption
    // shows the value instead.
    if (! linear)
        slider.setPopupDisplayEnabled (false, false, this, 2000);
    addAndMakeVisible (slider);

    // The caption label doubles as read-out and entry field.
    label.setFont (labelFont);
    label.setJustificationType (juce::Justification::centred);
    // One click or a double click opens the editor; the final false makes losing focus keep the
    // typed text instead of discarding it.
    label.setEditable (true, true, false);
    label.setText (caption, juce::dontSendNotification);
    addAndMakeVisible (label);

    // Live read-out only while the user drags; host and preset changes keep the caption.
    slider.onValueChange = [&slider, &label, suffix]
    {
        // The attachment also moves the slider when the parameter changes elsewhere; the mouse
        // button tells a drag from that.
        if (slider.isMouseButtonDown())
            label.setText (valueText (slider.getValue(), suffix), juce::dontSendNotification);
    };
    slider.onDragEnd = [&label, caption] { label.setText (caption, juce::dontSendNotification); };

    label.onEditorShow = [&slider, &label, suffix]
    {
        if (auto* editor = label.getCurrentTextEditor())
        {
            // The editor opens holding the caption, so it is replaced with the current value,
            // selected so that typing overwrites it.
            editor->setText (valueText (slider.getValue(), suffix), false);
            editor->selectAll();
        }
    };

    // Called once the label has taken over the typed text (Return or focus loss); Escape never gets here.
    label.onTextChange = [this, &slider, &label, id, caption, min = range.minimum, max = range.maximum]
    {
        // Drops the unit, so "12.50 ms" becomes 12.50. Text without digits reads as 0, which the
        // next step brings into the parameter's range.
        const auto typed = label.getText().retainCharacters ("0123456789.-");
        const auto value = juce::jlimit (min, max, (float) typed.getDoubleValue());

        if (auto* parameter = valueTreeState.getParameter (id))
            setAsGesture (*parameter, value);

        // Sent without notification, so the attachment does not pass the same change to the host a
        // second time.
        slider.setValue (value, juce::dontSendNotification);

        // Deferred: the label is still in the middle of taking the typed text when this runs.
        juce::MessageManager::callAsync ([safeLabel = juce::Component::SafePointer<juce::Label> (&label), caption]
                                         {
                                             // The label may be gone by the time this runs, if the
                                             // editor was closed meanwhile; the safe pointer is
                                             // then null.
                                             if (safeLabel != nullptr)
                                                 safeLabel->setText (caption, juce::dontSendNotification);
                                         });
    };

    // Made last, because it moves the slider to the parameter's current value at once; by then
    // range and callbacks are in place.
    control.attachment = std::make_unique<SliderAttachment> (valueTreeState, id, slider);
}

void QuellarRoomAudioProcessorEditor::initializeControls()
{
    for (size_t i = 0; i < controls.size(); ++i)
        setUpControl (controls[i], layout::controls[i]);

    // Ids start at 1 because a combo box uses 0 for no selection. The items must be in before the
    // attachment is made, as it turns the parameter's value into an item index.
    algorithmBox.addItemList (choiceItems (ChoiceList::roomPresets), 1);
    algorithmBox.setJustificationType (juce::Justification::centred);
    algorithmBox.setSelectedId (1, juce::dontSendNotification);
    algorithmBox.setLookAndFeel (&whiteComboLookAndFeel);
    addAndMakeVisible (algorithmBox);
    algorithmAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (valueTreeState, ParamID::verbAlgo, algorithmBox);

    addAndMakeVisible (pageButton);
    pageButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Keeps the button above the other components, so none of them can take its clicks.
    pageButton.setAlwaysOnTop (true);

    if (auto* page = valueTreeState.getParameter (ParamID::pageNum))
    {
        pageAttachment = std::make_unique<juce::ParameterAttachment> (*page, [this] (float index) { setPage ((int) index); }, nullptr);
        // The attachment reports only later changes, so the starting page is read here.
        currentPage = (int) page->getValue();
    }
    // Needed even for the front page: every control was made visible when added, and this hides
    // those of the other page.
    setPage (currentPage);

    pageButton.onClick = [this] { togglePage(); };
    controlsInitialised = true;
}
