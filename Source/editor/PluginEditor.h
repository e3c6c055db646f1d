#pragma once

#include "EditorLayout.h"
#include "LookAndFeels.h"
#include "PluginProcessor.h"
#include "TransparentButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The plug-in window: two pages, each a picture with controls laid over it. */
class QuellarRoomAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    QuellarRoomAudioProcessorEditor (QuellarRoomAudioProcessor&, juce::AudioProcessorValueTreeState&);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** 0 shows the Front page, any other value the Advanced page. */
    void setPage (int page);
    void updatePageVisibility();

    int getCurrentPage() const noexcept { return currentPage; }
    /** The current page's picture drawn at twice the window size. */
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

    /** The current page's picture for a screen with this many physical pixels per window pixel
        (the host's and the desktop's scales together): the one drawn at three times the window
        size beyond 2, so that no picture is ever stretched up to 3. */
    const juce::Image& getPagePicture (float physicalPixelsPerPixel);

    /** The slider bound to a parameter, or nullptr if the editor has none for it. */
    juce::Slider* findSlider (juce::StringRef paramId);
    /** The caption label of a parameter's slider, or nullptr. */
    juce::Label* findCaption (juce::StringRef paramId);
    juce::ComboBox& getRoomSelector() noexcept { return algorithmBox; }
    TransparentButton& getPageButton() noexcept { return pageButton; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    /** Both page pictures, decoded once and shared by every open editor. They are released when
        the last editor closes, so nothing of the editor outlives it in a static cache. The large
        ones are decoded only when a screen scaled beyond 200 % first needs them. */
    struct PagePictures
    {
        PagePictures();
        const juce::Image& large (bool frontPage);

        juce::Image front, advanced;

    private:
        juce::Image largeFront, largeAdvanced;
    };

    /** The slider, caption and attachment behind one row of the control table. */
    struct Control
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<SliderAttachment> attachment;
    };

    /** The control behind a parameter, or nullptr if the editor has none for it. */
    Control* findControl (juce::StringRef paramId);

    void initializeControls();
    void setUpControl (Control& control, const quellar::layout::ControlSpec& spec);
    void togglePage();

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::SharedResourcePointer<PagePictures> pictures;
    juce::Image backgroundImage;
    juce::Font labelFont;

    // The look-and-feels come before the controls that use them, so they outlive them.
    HorizontalSliderLookAndFeel horizontalSliderLookAndFeel;
    DotKnobLookAndFeel dotKnobLookAndFeel;
    LargeKnobLookAndFeel largeKnobLookAndFeel;
    WhiteComboLAF whiteComboLookAndFeel;

    std::array<Control, quellar::layout::controls.size()> controls;

    juce::ComboBox algorithmBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> algorithmAttachment;

    TransparentButton pageButton { "pageNav" };
    std::unique_ptr<juce::ParameterAttachment> pageAttachment;
    int currentPage = 0;
    bool controlsInitialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuellarRoomAudioProcessorEditor)
};
