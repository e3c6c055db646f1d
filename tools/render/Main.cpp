// quellar-render: renders audio files through the Quellar Room VST3 bundle, offline.
#include "Batch.h"
#include "CommandLine.h"
#include "InterruptCleanup.h"
#include "Listings.h"
#include "Messages.h"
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

int run (const std::vector<std::string>& arguments, const char* executable)
{
    const auto options = parseCommandLine (arguments);
    for (const auto& warning : options.warnings)
        printWarning (warning);

    using Action = RenderOptions::Action;
    switch (options.action)
    {
        case Action::printText:      std::cout << options.text; break;
        case Action::listRooms:      std::cout << roomListing(); break;
        case Action::listParameters: std::cout << parameterListing(); break;
        case Action::renderBatch:    return renderBatch (options, executable);
        case Action::demo:           renderDemo (options); break;
        case Action::renderFile:     renderFile (options); break;
        case Action::analysis:       renderAnalysis (options); break;
    }
    return done;
}
} // namespace

int main (int argc, char* argv[])
{
    interruptcleanup::install();

    // The hosted plug-in needs a message manager; its room loads arrive on this thread's loop.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const std::vector<std::string> arguments (argv + 1, argv + argc);
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    try
    {
        return run (arguments, executable.toRawUTF8());
    }
    catch (const UsageError& error)
    {
        printError (error.what());
        return badUsage;
    }
    catch (const std::exception& error)
    {
        printError (error.what());
        return failed;
    }
}
