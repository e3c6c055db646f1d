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
    ~QuellarRoomAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** 0 shows the Front page, any other value the Advanced page. */
    void setPage (int page);
    void updatePageVisibility();

    int getCurrentPage() const noexcept { return currentPage; }
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

    /** The slider bound to a parameter, or nullptr if the editor has none for it. */
    juce::Slider* findSlider (juce::StringRef paramId);
    /** The caption label of a parameter's slider, or nullptr. */
    juce::Label* findCaption (juce::StringRef paramId);
    juce::ComboBox& getRoomSelector() noexcept { return algorithmBox; }
    TransparentButton& getPageButton() noexcept { return pageButton; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    /** Both page pictures, decoded once and shared by every open editor. They are released when
        the last editor closes, so nothing of the editor outlives it in a static cache. */
    struct PagePictures
    {
        PagePictures();
        juce::Image front, advanced;
    };

    struct ControlRefs
    {
        juce::Slider& slider;
        juce::Label& label;
        std::unique_ptr<SliderAttachment>& attachment;
    };

    /** The members behind row `index` of the control table. */
    ControlRefs controlAt (size_t index);

    void initializeControls();
    void togglePage();

    QuellarRoomAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::SharedResourcePointer<PagePictures> pictures;
    juce::Image backgroundImage;

    std::array<juce::Slider, quellar::layout::numFrontKnobs> frontKnobs;
    std::array<std::unique_ptr<SliderAttachment>, quellar::layout::numFrontKnobs> frontKnobAttachments;
    std::array<juce::Label, quellar::layout::numFrontKnobs> frontKnobLabels;

    std::array<juce::Slider, quellar::layout::numLinearSliders> linearSliders;
    std::array<std::unique_ptr<SliderAttachment>, quellar::layout::numLinearSliders> linearSliderAttachments;
    std::array<juce::Label, quellar::layout::numLinearSliders> linearSliderLabels;

    juce::ComboBox algorithmBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> algorithmAttachment;

    std::array<juce::Slider, quellar::layout::numAdvancedKnobs> advancedKnobs;
    std::array<std::unique_ptr<SliderAttachment>, quellar::layout::numAdvancedKnobs> advancedKnobAttachments;
    std::array<juce::Label, quellar::layout::numAdvancedKnobs> advancedKnobLabels;

    juce::Font labelFont;

    HorizontalSliderLookAndFeel horizontalSliderLookAndFeel;
    DotKnobLookAndFeel dotKnobLookAndFeel;
    LargeKnobLookAndFeel largeKnobLookAndFeel;

    TransparentButton pageButton { "pageNav" };
    std::unique_ptr<juce::ParameterAttachment> pageAttachment;
    int currentPage = 0;

    WhiteComboLAF whiteComboLookAndFeel;
    bool controlsInitialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuellarRoomAudioProcessorEditor)
};
