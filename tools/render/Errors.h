#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

/** A mistake on the command line (exit status 2): its message is the one-line error shown. */
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** A file that cannot be read or written (exit status 1): "what 'name': reason". */
inline std::runtime_error fileError (const juce::String& what, const juce::String& name, const juce::String& reason)
{
    return std::runtime_error ((what + " '" + name + "': " + reason).toStdString());
}
