// The CLAP through our own host, on the CLAP C API alone.
#include "BundlePath.h"
#include "ClapHost.h"
#include "FormatHost.h"

#include <thread>

#include <X11/Xlib.h>

namespace quellar::test
{
namespace
{
// Adapts one CLAP plug-in to the format-neutral host interface. Callers use parameter indexes and
// values from 0 to 1, while the plug-in uses ids and its own ranges; the list in info translates
// between them. Audio needs prepare before process, and release undoes prepare.
class ClapFormatHost final : public FormatHost
{
public:
    // The parameter list is read once, here. Each index taken by the other methods is a position
    // in this list and must be below its size.
    explicit ClapFormatHost (const std::string& path) : plugin (path) { info = plugin.params(); }

    std::string name() const override { return plugin.descriptor().name; }
    std::string vendor() const override { return plugin.descriptor().vendor; }
    std::string version() const override { return plugin.descriptor().version; }

    std::vector<HostedParameter> parameters() override
    {
        std::vector<HostedParameter> result;
        for (size_t i = 0; i < info.size(); ++i)
            result.push_back ({ info[i].name, (float) normalise (i, info[i].defaultValue) });
        return result;
    }

    float normalisedValue (int index) override
    {
        const auto i = (size_t) index;
        // A parameter the plug-in gives no value for becomes NaN, which passes through the scaling
        // and equals no number, so a failed read cannot look like a real value.
        return (float) normalise (i, plugin.paramValue (info[i].id).value_or (std::numeric_limits<double>::quiet_NaN()));
    }

    void setNormalised (int index, float value) override
    {
        const auto& parameter = info[(size_t) index];
        // The host speaks the parameter's own units: the plug-in publishes its ranges.
        ClapParamEvent event { parameter.id, parameter.minValue + (double) value * (parameter.maxValue - parameter.minValue), 0, parameter.cookie };
        // While processing runs, changes wait in order for the next process call, which delivers
        // them with the audio. Otherwise no block is due to carry them, so they are flushed at
        // once.
        if (plugin.isProcessing())
            pending.push_back (event);
        else
            plugin.flushParams ({ event });
    }

    bool setBypassed (bool bypassed) override
    {
        // The bypass is found by its flag, not its name, and only the first match is set. False
        // tells the caller that the plug-in publishes none.
        for (size_t i = 0; i < info.size(); ++i)
            if ((info[i].flags & CLAP_PARAM_IS_BYPASS) != 0)
            {
                setNormalised ((int) i, bypassed ? 1.0f : 0.0f);
                return true;
            }
        return false;
    }

    void prepare (double rate, int maximumBlockSize) override
    {
        // CLAP allows activation only from the inactive state, so an earlier setup is taken down
        // before the new rate and block size apply.
        release();
        sampleRate = rate;
        plugin.activate (rate, 1, (uint32_t) maximumBlockSize);
        plugin.startProcessing();
        input = juce::AudioBuffer<float> (2, maximumBlockSize);
    }

    void process (juce::AudioBuffer<float>& inPlace) override
    {
        const auto frames = inPlace.getNumSamples();
        // The plug-in reads from this copy and writes to the caller's buffer, so its output cannot
        // overwrite input it has yet to read. The caller must supply two channels and no more
        // frames than prepare was given.
        for (int channel = 0; channel < 2; ++channel)
            input.copyFrom (channel, 0, inPlace, channel, 0, frames);
        plugin.process (input.getArrayOfReadPointers(), inPlace.getArrayOfWritePointers(), (uint32_t) frames, std::move (pending));
        // A moved-from vector has unspecified contents; clearing it makes sure no event is sent
        // twice.
        pending.clear();
    }

    void release() override
    {
        // Processing must stop before deactivation. Both checks let this run on an idle plug-in,
        // as happens on the first prepare.
        if (plugin.isProcessing())
            plugin.stopProcessing();
        if (plugin.isActive())
            plugin.deactivate();
    }

    std::vector<std::uint8_t> saveState() override { return plugin.saveState(); }
    void loadState (const std::vector<std::uint8_t>& state) override { plugin.loadState (state); }

    int latencySamples() override { return (int) plugin.latency(); }
    // The tail arrives in samples: 96000 at 48 kHz is 2 seconds.
    double tailSeconds() override { return plugin.tail() / sampleRate; }

    void runMainThread() override
    {
        plugin.runMainThreadCallbacks();
        plugin.runTimers();
        plugin.runPosixFds();
        std::this_thread::sleep_for (std::chrono::milliseconds (2)); // the poll's pace, not a wait for a result
    }

    std::unique_ptr<HostedEditor> openEditor (float hostScale) override
    {
        auto editor = std::make_unique<ClapHostedEditor> (plugin);
        if (editor->display == nullptr)
            return nullptr;
        // The host's window first, then the plug-in embeds itself and says how large it is.
        editor->window = XCreateSimpleWindow (editor->display, DefaultRootWindow (editor->display), 0, 0, 100, 100, 0, 0, 0);
        // Sends the buffered create request before the window id is handed over, since a plug-in
        // with its own X connection may refer to it straight away.
        XFlush (editor->display);
        const auto [width, height] = plugin.openGui (hostScale, editor->window);
        editor->size = { (int) width, (int) height };
        XResizeWindow (editor->display, editor->window, width, height);
        XMapRaised (editor->display, editor->window);
        // A window manager may place a newly mapped window elsewhere, while screenArea reports the
        // origin as its corner.
        XMoveWindow (editor->display, editor->window, 0, 0);
        XFlush (editor->display);
        return editor;
    }

private:
    /** An X11 window of the host's with the plug-in's editor inside. */
    struct ClapHostedEditor final : HostedEditor
    {
        explicit ClapHostedEditor (ClapPlugin& p) : plugin (p), display (XOpenDisplay (nullptr)) {}
        ~ClapHostedEditor() override
        {
            // The embedded editor goes first, then the window around it, then the connection
            // needed to destroy that window. Without a display the window is still 0, so no X call
            // is made.
            plugin.closeGui();
            if (window != 0)
                XDestroyWindow (display, window);
            if (display != nullptr)
                XCloseDisplay (display);
        }

        juce::Rectangle<int> screenArea() override { return { 0, 0, size.x, size.y }; }

        // Held by reference, so an editor must be destroyed before the host that owns the plug-in.
        ClapPlugin& plugin;
        Display* display;
        Window window = 0;
        juce::Point<int> size;
    };

    double normalise (size_t index, double value) const
    {
        return (value - info[index].minValue) / (info[index].maxValue - info[index].minValue);
    }

    ClapPlugin plugin;
    std::vector<ClapParamInfo> info;
    std::vector<ClapParamEvent> pending;
    juce::AudioBuffer<float> input;
    double sampleRate = 48000.0;
};
} // namespace

std::unique_ptr<FormatHost> openClapFormat (std::string& error)
{
    try
    {
        return std::make_unique<ClapFormatHost> (clapFilePath());
    }
    catch (const std::exception& failure)
    {
        // Failures while loading become a null result plus a message; on success the caller's
        // error string is left unchanged.
        error = failure.what();
        return nullptr;
    }
}
} // namespace quellar::test
