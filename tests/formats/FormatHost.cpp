/*
 * Picks the adapter for a format, JUCE's hosting for VST3 and LV2 and a separate one for CLAP, and
 * gives the shared waiting loop, paths and names.
 */
#include "FormatHost.h"
#include "BundlePath.h"

#include <chrono>

namespace quellar::test
{
std::unique_ptr<FormatHost> openJuceHostedFormat (Format format, std::string& error);
std::unique_ptr<FormatHost> openClapFormat (std::string& error);

std::unique_ptr<FormatHost> openFormat (Format format, std::string& error)
{
    return format == Format::clap ? openClapFormat (error) : openJuceHostedFormat (format, error);
}

bool runMainThreadUntil (FormatHost& host, const std::function<bool()>& done)
{
    // `done` is asked before each run and once more at the end, so it must bear repeated calls;
    // the last run before the 20 s deadline still counts.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! done() && std::chrono::steady_clock::now() < giveUp)
        host.runMainThread();
    return done();
}

std::string sharedObjectPath (Format format)
{
    switch (format)
    {
        case Format::vst3: return bundleSharedObjectPath();
        case Format::lv2: return lv2BundlePath() + "/libQuellar Room Reverb Free Demo.so";
        case Format::clap: return clapFilePath();
    }
    return {};
}

const char* formatName (Format format)
{
    switch (format)
    {
        case Format::vst3: return "VST3";
        case Format::lv2: return "LV2";
        case Format::clap: return "CLAP";
    }
    return "?";
}
} // namespace quellar::test
