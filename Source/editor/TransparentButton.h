#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A click target that draws nothing: the page arrow it covers is part of the page picture. */
class TransparentButton : public juce::Button
{
public:
    explicit TransparentButton (const juce::String& name) : juce::Button (name) {}
    ~TransparentButton() override = default;

    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentButton)
};
