// quellar-render: renders audio files through the Quellar Room VST3 bundle, offline.
#include "CommandLine.h"
#include "RenderCommands.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
enum ExitCode
{
    done = 0,
    failed = 1,   // a file or the plug-in could not be read or written
    badUsage = 2, // the command line asked for something that does not exist
};

int run (const juce::StringArray& arguments)
{
    const auto options = parseCommandLine (arguments);
    if (options.showHelp)
    {
        std::cout << usageText();
        return done;
    }

    for (const auto& warning : options.warnings)
        std::cerr << "quellar-render: warning: " << warning << std::endl;

    if (options.demoDirectory != juce::File())
        renderDemo (options);
    else if (options.input != juce::File())
        renderFile (options);
    else
        renderAnalysis (options, 48000.0, options.analysisImage);
    return done;
}
} // namespace

int main (int argc, char* argv[])
{
    // The hosted plug-in needs a message manager; its room loads arrive on this thread's loop.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (arguments);
    }
    catch (const UsageError& error)
    {
        std::cerr << "quellar-render: " << error.what() << std::endl;
        return badUsage;
    }
    catch (const std::exception& error)
    {
        std::cerr << "quellar-render: " << error.what() << std::endl;
        return failed;
    }
}
