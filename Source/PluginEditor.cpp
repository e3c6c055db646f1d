/*
 * Builds the plug-in window from the rows of layout::controls and ties each slider to its
 * parameter. controlAt turns a row into a slider, a caption and an attachment slot, and
 * construction, layout and lookup go through it. A number typed into a caption reaches its
 * parameter as one host gesture. The page is a parameter too: the button changes it, and its
 * attachment then calls setPage, which swaps the picture and the visible controls. resized places
 * nothing until the controls have been built.
 */
#include "PluginEditor.h"

#include <BinaryData.h>

using namespace quellar;

namespace
{
int halve (float designValue) { return juce::roundToInt (designValue * 0.5f); }

// Position and size are rounded separately, so a right edge can land a pixel away from the halved
// design edge: x = 3 and w = 3 both become 2, which ends at 4, while 6 halved is 3.
juce::Rectangle<int> toWindow (const layout::DesignRect& r)
{
    return { halve (r.x), halve (r.y), halve (r.w), halve (r.h) };
}

// The page button's rectangles are already in window pixels, so unlike the DesignRects they are
// not halved.
juce::Rectangle<int> toRectangle (const int (&r)[4]) { return { r[0], r[1], r[2], r[3] }; }

// Two decimals with the suffix glued on, so a space before the unit has to be part of the suffix:
// 12.5 with " ms" gives "12.50 ms".
juce::String valueText (double value, const char* suffix) { return juce::String (value, 2) + suffix; }

juce::Font makeCaptionFont()
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansRegular_ttf,
                                                             (size_t) BinaryData::DMSansRegular_ttfSize);
    // The captions were laid out with the classic font metrics, which JUCE 8 only gives on request.
#if JUCE_MAJOR_VERSION >= 8
    juce::Font font { juce::FontOptions { typeface }.withMetricsKind (juce::TypefaceMetricsKind::legacy) };
#else
    juce::Font font { typeface };
#endif
    font.setHeight (18.0f);
    // The factor is a share of the font height, so 0.1 at height 18 adds 1.8 pixels between
    // characters.
    font.setExtraKerningFactor (0.1f);
    return font;
}

/** A single, complete host gesture that moves a parameter to a plain value. */
void setAsGesture (juce::RangedAudioParameter& parameter, float plainValue)
{
    // Hosts use the begin and end calls to bracket an automation or undo step. The value in
    // between must be normalised to 0..1, hence the conversion from the plain value.
    parameter.beginChangeGesture();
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

//==============================================================================
QuellarRoomAudioProcessorEditor::QuellarRoomAudioProcessorEditor (QuellarRoomAudioProcessor& p,
                                                                  juce::AudioProcessorValueTreeState& vts)
    : juce::AudioProcessorEditor (p), audioProcessor (p), valueTreeState (vts)
{
    backgroundImage = pictures->front;
    // The controls must exist before setSize, because setSize triggers resized, which returns
    // early until controlsInitialised is set. In the opposite order the sliders would keep empty
    // bounds.
    initializeControls();
    setSize (layout::windowWidth, layout::windowHeight);
}

// The attachments need no such care: each is declared after the control it watches, so it is
// destroyed first and detaches from a control that is still alive.
QuellarRoomAudioProcessorEditor::~QuellarRoomAudioProcessorEditor()
{
    // The look-and-feels are members declared after the controls, so they die first.
    algorithmBox.setLookAndFeel (nullptr);
    for (auto& knob : frontKnobs)
        knob.setLookAndFeel (nullptr);
    for (auto& knob : advancedKnobs)
        knob.setLookAndFeel (nullptr);
    for (auto& slider : linearSliders)
        slider.setLookAndFeel (nullptr);
}

//==============================================================================
void QuellarRoomAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;

    // Stays visible as the background if the page picture could not be decoded.
    g.fillAll (juce::Colours::black);

    if (! backgroundImage.isValid())
        return;

    // Width and height are scaled independently, so the picture always fills the window exactly:
    // one twice the window's size gets a factor of 0.5 on both axes.
    auto transform = juce::AffineTransform();
    if (backgroundImage.getWidth() > 0 && backgroundImage.getHeight() > 0)
        transform = juce::AffineTransform::scale ((float) getWidth() / (float) backgroundImage.getWidth(),
                                                  (float) getHeight() / (float) backgroundImage.getHeight());

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (backgroundImage, transform);
}

void QuellarRoomAudioProcessorEditor::resized()
{
    if (! controlsInitialised)
        return;

    // Both pages are laid out together, hidden controls included, so a page switch has to move
    // nothing but the page button.
    for (size_t i = 0; i < layout::controls.size(); ++i)
    {
        auto refs = controlAt (i);
        refs.slider.setBounds (toWindow (layout::controls[i].control));
        refs.label.setBounds (toWindow (layout::controls[i].label));
    }

    algorithmBox.setBounds (toWindow (layout::roomSelector));
    // The button sits in a different place on each page, so this choice must match the one in
    // setPage.
    pageButton.setBounds (toRectangle (currentPage == 0 ? layout::pageButtonFront : layout::pageButtonAdvanced));
}

//==============================================================================
void QuellarRoomAudioProcessorEditor::setPage (int page)
{
    // Must be stored first: updatePageVisibility reads currentPage rather than taking an argument.
    currentPage = page;
    const auto front = page == 0;
    pageButton.setBounds (toRectangle (front ? layout::pageButtonFront : layout::pageButtonAdvanced));
    updatePageVisibility();
    backgroundImage = front ? pictures->front : pictures->advanced;
    repaint();
}

// Controls of the hidden page are kept, not destroyed, so their attachments go on following the
// parameters. The page button is left out because it is needed on both pages.
void QuellarRoomAudioProcessorEditor::updatePageVisibility()
{
    const auto front = currentPage == 0;

    for (auto& knob : frontKnobs)
        knob.setVisible (front);
    for (auto& label : frontKnobLabels)
        label.setVisible (front);
    for (auto& slider : linearSliders)
        slider.setVisible (front);
    for (auto& label : linearSliderLabels)
        label.setVisible (front);
    algorithmBox.setVisible (front);

    for (auto& knob : advancedKnobs)
        knob.setVisible (! front);
    for (auto& label : advancedKnobLabels)
        label.setVisible (! front);
}

void QuellarRoomAudioProcessorEditor::togglePage()
{
    // The page itself follows through pageAttachment, so host and editor never disagree.
    if (auto* page = valueTreeState.getParameter (ParamID::pageNum))
        setAsGesture (*page, (float) (juce::roundToInt (page->getValue()) ^ 1));
}

//==============================================================================
QuellarRoomAudioProcessorEditor::ControlRefs QuellarRoomAudioProcessorEditor::controlAt (size_t index)
{
    constexpr auto front = (size_t) layout::numFrontKnobs;
    constexpr auto advanced = (size_t) layout::numAdvancedKnobs;

    // The table rows must be in this order: front knobs, advanced knobs, linear sliders. The first
    // index after both knob groups, front + advanced, becomes linear slider 0. The index is not
    // checked, so callers stay below layout::controls.size().
    if (index < front)
        return { frontKnobs[index], frontKnobLabels[index], frontKnobAttachments[index] };
    if (index < front + advanced)
        return { advancedKnobs[index - front], advancedKnobLabels[index - front], advancedKnobAttachments[index - front] };
    index -= front + advanced;
    return { linearSliders[index], linearSliderLabels[index], linearSliderAttachments[index] };
}

// Compares the text of the ids, row by row. The ControlRefs is a temporary, but the slider it
// refers to is a member, so the returned pointer stays valid for the editor's lifetime.
juce::Slider* QuellarRoomAudioProcessorEditor::findSlider (juce::StringRef paramId)
{
    for (size_t i = 0; i < layout::controls.size(); ++i)
        if (paramId == juce::StringRef (layout::controls[i].paramId))
            return &controlAt (i).slider;
    return nullptr;
}

juce::Label* QuellarRoomAudioProcessorEditor::findCaption (juce::StringRef paramId)
{
    for (size_t i = 0; i < layout::controls.size(); ++i)
        if (paramId == juce::StringRef (layout::controls[i].paramId))
            return &controlAt (i).label;
    return nullptr;
}

//==============================================================================
void QuellarRoomAudioProcessorEditor::initializeControls()
{
    // Needed before the loop below, since setupCommon hands this font to each caption.
    labelFont = makeCaptionFont();

    // Steps shared by knobs and linear sliders; the caption label doubles as read-out and entry field.
    const auto setupCommon = [this] (ControlRefs c, const char* id, const char* caption, float min, float max,
                                     const char* suffix, bool withPopupSettings)
    {
        c.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        c.slider.setRange (min, max);
        c.slider.setName (id);
        c.slider.setTextValueSuffix (suffix);
        if (withPopupSettings)
            c.slider.setPopupDisplayEnabled (false, false, this, 2000);
        addAndMakeVisible (c.slider);

        c.label.setFont (labelFont);
        c.label.setJustificationType (juce::Justification::centred);
        // A single or double click opens the entry field. The last flag keeps typed text when the
        // focus is lost, so clicking elsewhere commits it.
        c.label.setEditable (true, true, false);
        c.label.setText (caption, juce::dontSendNotification);
        addAndMakeVisible (c.label);

        // The handlers outlive this call, so they capture the slider and label members themselves
        // and not the local c. They also keep id, caption and suffix as bare pointers, so those
        // strings must live as long as the editor.
        auto& slider = c.slider;
        auto& label = c.label;

        // Live read-out only while the user drags; host and preset changes keep the caption.
        slider.onValueChange = [&slider, &label, suffix]
        {
            if (slider.isMouseButtonDown())
                label.setText (valueText (slider.getValue(), suffix), juce::dontSendNotification);
        };
        slider.onDragEnd = [&label, caption] { label.setText (caption, juce::dontSendNotification); };

        label.onEditorShow = [&slider, &label, suffix]
        {
            if (auto* editor = label.getCurrentTextEditor())
            {
                // The field opens holding the caption text. It is replaced by the current value,
                // fully selected so that typing overwrites it.
                editor->setText (valueText (slider.getValue(), suffix), false);
                editor->selectAll();
            }
        };

        // Called once the label has taken over the typed text (Return or focus loss); Escape never gets here.
        label.onTextChange = [this, &slider, &label, id, caption, min, max]
        {
            // Strips the unit before parsing: "12.50 ms" reads as 12.5. Text without digits reads
            // as 0 and is then clamped into min..max.
            const auto typed = label.getText().retainCharacters ("0123456789.-");
            const auto value = juce::jlimit (min, max, (float) typed.getDoubleValue());

            if (auto* parameter = valueTreeState.getParameter (id))
                setAsGesture (*parameter, value);

            // Silent, because the parameter already has the value; a notification would send it to
            // the host a second time through the attachment.
            slider.setValue (value, juce::dontSendNotification);

            // Deferred: the label is still in the middle of taking the typed text when this runs.
            juce::MessageManager::callAsync ([safeLabel = juce::Component::SafePointer<juce::Label> (&label), caption]
                                             {
                                                 // The editor may have been closed before this
                                                 // message is delivered; the safe pointer is null
                                                 // then.
                                                 if (safeLabel != nullptr)
                                                     safeLabel->setText (caption, juce::dontSendNotification);
                                             });
        };

        // Created last: it moves the slider to the parameter's current value, which already runs
        // onValueChange. No mouse button is down on the slider then, so the caption stays.
        c.attachment = std::make_unique<SliderAttachment> (valueTreeState, id, slider);
    };

    const auto setupKnob = [&] (ControlRefs c, const char* id, const char* caption, float min, float max, const char* suffix)
    {
        c.slider.setLookAndFeel (&dotKnobLookAndFeel);
        c.slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        setupCommon (c, id, caption, min, max, suffix, true);
    };

    const auto setupLinearSlider = [&] (ControlRefs c, const char* id, const char* caption, float min, float max, const char* suffix)
    {
        c.slider.setLookAndFeel (&horizontalSliderLookAndFeel);
        c.slider.setSliderStyle (juce::Slider::LinearHorizontal);
        setupCommon (c, id, caption, min, max, suffix, false);
    };

    for (size_t i = 0; i < layout::controls.size(); ++i)
    {
        const auto& spec = layout::controls[i];
        // The limits come from the parameter table, looked up by id, so the entry clamp and the
        // parameter share one source.
        const auto& range = layout::parameterSpec (spec.paramId);
        auto refs = controlAt (i);

        if (spec.kind == layout::ControlKind::linear)
        {
            setupLinearSlider (refs, spec.paramId, spec.caption, range.minimum, range.maximum, spec.suffix);
        }
        else
        {
            setupKnob (refs, spec.paramId, spec.caption, range.minimum, range.maximum, spec.suffix);
            // Replaces the dot look that setupKnob has just installed.
            if (spec.kind == layout::ControlKind::largeKnob)
                refs.slider.setLookAndFeel (&largeKnobLookAndFeel);
        }
    }

    // Item ids start at 1 because a ComboBox uses id 0 for "nothing selected"; the first room
    // therefore has id 1.
    algorithmBox.addItemList (choiceItems (ChoiceList::roomPresets), 1);
    algorithmBox.setJustificationType (juce::Justification::centred);
    algorithmBox.setSelectedId (1, juce::dontSendNotification);
    algorithmBox.setLookAndFeel (&whiteComboLookAndFeel);
    addAndMakeVisible (algorithmBox);
    // Made after the items are added, since it translates the parameter value into a position in
    // the list.
    algorithmAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (valueTreeState, ParamID::verbAlgo, algorithmBox);

    addAndMakeVisible (pageButton);
    pageButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Keeps the button clickable above the controls of either page.
    pageButton.setAlwaysOnTop (true);

    if (auto* page = valueTreeState.getParameter (ParamID::pageNum))
    {
        // Runs setPage on the message thread for changes from the host as well as from togglePage.
        // It reports later changes, so the starting page is read by hand below.
        pageAttachment = std::make_unique<juce::ParameterAttachment> (*page, [this] (float index) { setPage ((int) index); }, nullptr);
        currentPage = (int) page->getValue();
    }
    setPage (currentPage);

    pageButton.onClick = [this] { togglePage(); };
    // Set last, so that the setSize call following in the constructor finds the controls ready to
    // be placed.
    controlsInitialised = true;
}
