#pragma once

#include "EditorLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** What the manual's pictures number on an editor page: every control a user reaches there, in
    reading order (the room selector, the control table's rows of that page, the page arrow). */
struct EditorItem
{
    int number;                  // the callout's, from 1 on each page
    const char* paramId;         // the parameter it moves
    juce::String name;           // its caption, or what it is where it has none
    juce::String panel;          // the printed panel it sits in, or empty
    juce::Rectangle<float> area; // in pixels of the page pictures (twice the window's)
};

std::vector<EditorItem> editorItems (quellar::layout::Page page);

/** The page's name as the page parameter lists it ("Front", "Advanced"). */
juce::String pageName (quellar::layout::Page page);

/** Where the editor shows a parameter: each page and the callout number there ("Front 4"), or
    "host only". */
juce::String editorPlaceOf (const char* paramId);
