#pragma once

// The plug-in as one format's host sees it: a thin adapter per format, so that one table of
// host-level cases runs through every format.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quellar::test
{
enum class Format
{
    vst3,
    lv2,
    clap
};

struct HostedParameter
{
    std::string name;
    float defaultNormalised;
};

/** The plug-in's editor, open in a window of the host's at the top left of the display. */
class HostedEditor
{
public:
    virtual ~HostedEditor() = default;
    /** The window's area on the display, in physical pixels. */
    virtual juce::Rectangle<int> screenArea() = 0;
};

class FormatHost
{
public:
    virtual ~FormatHost() = default;

    virtual std::string name() const = 0;
    virtual std::string vendor() const = 0;
    virtual std::string version() const = 0;

    /** The plug-in's own parameters (a wrapper's additions, such as VST3's bypass, left out). */
    virtual std::vector<HostedParameter> parameters() = 0;
    virtual float normalisedValue (int index) = 0;
    /** Takes effect at the start of the next block, as a host's automation does. */
    virtual void setNormalised (int index, float value) = 0;

    /** Switches the format's own bypass control, at the next block; false if the format has none
        (its hosts then bypass a plug-in themselves, without calling it). */
    virtual bool setBypassed (bool bypassed) = 0;

    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;
    virtual void process (juce::AudioBuffer<float>& inPlace) = 0;
    virtual void release() = 0;

    virtual std::vector<std::uint8_t> saveState() = 0;
    virtual void loadState (const std::vector<std::uint8_t>& state) = 0;

    virtual int latencySamples() = 0;
    virtual double tailSeconds() = 0;

    /** Lets the plug-in's main-thread work run (its message loop, or the host's callbacks). */
    virtual void runMainThread() = 0;

    /** Opens the plug-in's editor at the host's scale factor (physical pixels per window pixel). */
    virtual std::unique_ptr<HostedEditor> openEditor (float hostScale) = 0;
};

/** Runs the plug-in's main-thread work until `done()`, with a generous deadline. */
bool runMainThreadUntil (FormatHost& host, const std::function<bool()>& done);

/** The shared object holding the plug-in's code in `format`'s bundle under test. */
std::string sharedObjectPath (Format format);

/** Loads the built bundle of `format` through that format's host; nullptr with `error` set if it fails. */
std::unique_ptr<FormatHost> openFormat (Format format, std::string& error);

const char* formatName (Format format);
} // namespace quellar::test
