#pragma once

#include "Parameters.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <stdexcept>
#include <vector>

/** A mistake on the command line: its message is the one-line error shown to the user. */
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** A `--set` value, checked against the parameter table and clamped to the parameter's range. */
struct ParameterWrite
{
    int hostIndex = 0; // hosts list the parameters in table order
    const quellar::ParameterSpec* spec = nullptr;
    float plainValue = 0.0f;
};

/** Everything the command line asks for, checked: names exist, numbers are numbers. */
struct RenderOptions
{
    juce::File input, output;  // both empty unless a file is rendered
    juce::File demoDirectory;  // set for --demo
    juce::File analysisImage;  // set for --analyse
    juce::File plugin;         // empty: the default bundle
    int room = -1;             // factory room index, -1 keeps the plug-in's default room
    std::vector<ParameterWrite> writes;
    juce::StringArray overrides; // the --set arguments as given, for titles
    juce::StringArray warnings;  // clamped values
    int blockSize = 512;
    std::optional<double> tailSeconds;
    bool floatOutput = false;
    bool quiet = false;
    bool showHelp = false;
};

/** Parses the arguments after the program name; throws UsageError. */
RenderOptions parseCommandLine (const juce::StringArray& arguments);

/** The --help text. */
juce::String usageText();

/** Where the parameter `id` sits in the table, which is also the host's order. */
int parameterIndex (const char* id);

/** The factory room named `text` (any case) or numbered `text` (0-based); throws UsageError listing them. */
int findRoom (const juce::String& text);
