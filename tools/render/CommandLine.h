#pragma once

#include "AudioOutput.h"
#include "Errors.h"
#include "Parameters.h"
#include "RenderDefaults.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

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
    enum class Action
    {
        renderFile,  // IN OUT
        renderBatch, // IN... --out-dir DIR
        demo,
        analysis,    // --analyse PNG alone
        listRooms,
        listParameters,
        printText    // --help, --version: `text`
    };

    Action action = Action::renderFile;
    juce::String text;

    juce::StringArray inputs;    // as given; "-" is standard input
    juce::String output;         // as given; "-" is standard output
    juce::File outDirectory;     // --out-dir
    int jobs = 1;
    juce::File demoDirectory;
    juce::String analysisImage;  // --analyse, as given; empty when not asked for
    juce::File plugin;           // empty: the default bundle
    int room = -1;               // factory room index, -1 keeps the plug-in's default room
    std::vector<ParameterWrite> writes;
    juce::StringArray overrides; // the --set arguments as given, for titles
    juce::StringArray warnings;  // clamped values
    int blockSize = renderdefaults::blockSize;
    std::optional<double> tailSeconds;
    SampleFormat sampleFormat;
    bool force = false;          // --analyse may replace a file that is not a PNG
    bool allowTruncated = false;
    bool quiet = false;
};

/** Parses the arguments after the program name; throws UsageError. */
RenderOptions parseCommandLine (const std::vector<std::string>& arguments);

/** The arguments that make a child process render `input` to `output` with these settings. */
std::vector<std::string> childArguments (const RenderOptions& options, const juce::String& input, const juce::String& output);

/** Where the parameter `id` sits in the table, which is also the host's order. */
int parameterIndex (const char* id);

/** The factory room named `text` (any case) or numbered `text` (0-based); throws UsageError listing them. */
int findRoom (const juce::String& text);
