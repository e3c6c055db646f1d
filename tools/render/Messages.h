#pragma once

#include <juce_core/juce_core.h>

#include <iostream>

/** One line on standard error, as every message of the tool is. */
inline void printWarning (const juce::String& text)
{
    std::cerr << "quellar-render: warning: " << text << std::endl;
}

inline void printError (const juce::String& text)
{
    std::cerr << "quellar-render: " << text << std::endl;
}
