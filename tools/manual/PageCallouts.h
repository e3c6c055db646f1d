#pragma once

#include "EditorKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuellarRoomAudioProcessorEditor;

/** The editor's page as the plug-in draws it, at `scale` times the window's size, with each of
    the page's items numbered by a callout beside it, clear of the captions. */
juce::Image drawPageWithCallouts (QuellarRoomAudioProcessorEditor& editor, quellar::layout::Page page, float scale);
