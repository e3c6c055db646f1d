#pragma once

#include <clap/clap.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

/** A small CLAP host for the tests, on the CLAP C API alone: it loads a .clap file, drives one
    plug-in through its lifecycle, and records what the plug-in asks of the host. */
namespace quellar::test
{
/** A CLAP call that failed, or a host method called in a state where the plug-in must not be called. */
class ClapError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ClapDescriptor
{
    std::string id, name, vendor, version, url, description;
    std::vector<std::string> features;
};

/** A .clap file, opened and initialised once, shared by the plug-ins made from it so that its
    deinit and dlclose come after the last of them is destroyed. */
class ClapLibrary
{
public:
    /** Throws ClapError with the reason when the file cannot be used. */
    static std::shared_ptr<ClapLibrary> open (const std::string& path);
    ~ClapLibrary();

    ClapLibrary (const ClapLibrary&) = delete;
    ClapLibrary& operator= (const ClapLibrary&) = delete;

    const std::string& path() const noexcept { return filePath; }
    const std::vector<ClapDescriptor>& descriptors() const noexcept { return pluginDescriptors; }
    const clap_plugin_factory_t& factory() const noexcept { return *pluginFactory; }

private:
    ClapLibrary() = default;

    std::string filePath;
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    bool initialised = false;
    const clap_plugin_factory_t* pluginFactory = nullptr;
    std::vector<ClapDescriptor> pluginDescriptors;
};

struct ClapParamInfo
{
    clap_id id = CLAP_INVALID_ID;
    std::string name, module;
    double minValue = 0.0, maxValue = 0.0, defaultValue = 0.0;
    clap_param_info_flags flags = 0;
    void* cookie = nullptr;
};

struct ClapAudioPortInfo
{
    clap_id id = CLAP_INVALID_ID;
    std::string name, portType;
    uint32_t flags = 0, channelCount = 0;
    clap_id inPlacePair = CLAP_INVALID_ID;
};

/** A parameter change sent to the plug-in `time` frames into the block (into the whole buffer for
    processInBlocks). A null cookie is allowed: the plug-in must then find the parameter by id. */
struct ClapParamEvent
{
    clap_id paramId = CLAP_INVALID_ID;
    double value = 0.0;
    uint32_t time = 0;
    void* cookie = nullptr;
};

/** An event the plug-in pushed. paramId and value are read for the parameter events; value is NaN
    for the gestures, which carry none. */
struct ClapOutputEvent
{
    uint16_t spaceId = 0, type = 0;
    uint32_t time = 0, flags = 0;
    clap_id paramId = CLAP_INVALID_ID;
    double value = 0.0;
};

/** How often the plug-in called each host function, and the flags it passed, OR-ed together. */
struct ClapHostCalls
{
    int restart = 0, process = 0, callback = 0;
    int paramsRescan = 0, paramsClear = 0, paramsRequestFlush = 0;
    int stateMarkDirty = 0, latencyChanged = 0, tailChanged = 0, audioPortsRescan = 0;
    uint32_t paramsRescanFlags = 0, audioPortsRescanFlags = 0;
};

struct ClapLogMessage
{
    clap_log_severity severity = CLAP_LOG_INFO;
    std::string text;
};

using StereoBuffer = std::array<std::vector<float>, 2>;

/** One plug-in instance with a host of its own. The thread that constructs it is the main thread;
    a thread is the audio thread while it is inside process(), start/stopProcessing(), reset() or
    an active flushParams(). Calls made in a state the plug-in must not see throw ClapError. */
class ClapPlugin
{
public:
    static constexpr uint32_t numChannels = 2;
    static constexpr std::size_t wholeStream = std::numeric_limits<std::size_t>::max();

    /** Creates and initialises the plug-in `pluginId`, or the first one in the file if empty. */
    explicit ClapPlugin (std::shared_ptr<ClapLibrary> library, const std::string& pluginId = {});
    explicit ClapPlugin (const std::string& path, const std::string& pluginId = {});
    ~ClapPlugin();

    ClapPlugin (const ClapPlugin&) = delete;
    ClapPlugin& operator= (const ClapPlugin&) = delete;

    const ClapDescriptor& descriptor() const noexcept { return pluginDescriptor; }
    const clap_plugin_t& raw() const noexcept { return *plugin; }

    // Parameters (main thread)
    uint32_t paramCount() const;
    ClapParamInfo paramInfo (uint32_t index) const;
    std::vector<ClapParamInfo> params() const;
    std::optional<double> paramValue (clap_id id) const;
    std::optional<std::string> valueToText (clap_id id, double value) const;
    std::optional<double> textToValue (clap_id id, const std::string& text) const;
    /** Hands `events` to the plug-in without audio, as a main-thread call while inactive and an
        audio-thread one while active; returns what it pushed back (kept out of takeOutputEvents). */
    std::vector<ClapOutputEvent> flushParams (std::vector<ClapParamEvent> events = {});

    // State (main thread). The chunk sizes cap each write or read, to catch plug-ins that expect
    // the whole blob in one call.
    std::vector<uint8_t> saveState (std::size_t writeChunk = wholeStream);
    bool loadState (const std::vector<uint8_t>& bytes, std::size_t readChunk = wholeStream);

    // Ports (main thread); latency and tail (main thread, once active)
    std::vector<ClapAudioPortInfo> audioPorts (bool isInput) const;
    uint32_t latency() const;
    uint32_t tail() const;

    // Lifecycle
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    bool isActive() const noexcept { return stage.load() != Stage::inactive; }
    bool isProcessing() const noexcept { return stage.load() == Stage::processing; }

    /** One block of `frames` (within the activated range) from two input channels to two output
        channels, with `events` sorted by time first. Advances steadyTime() by `frames`. */
    clap_process_status process (const float* const* input, float* const* output, uint32_t frames,
                                 std::vector<ClapParamEvent> events = {});
    /** The whole of `input` in blocks of `blockSize` (the last may be shorter); each event goes to
        the block holding its time. Throws if a block returns CLAP_PROCESS_ERROR. */
    StereoBuffer processInBlocks (const StereoBuffer& input, uint32_t blockSize,
                                  std::vector<ClapParamEvent> events = {});
    int64_t steadyTime() const noexcept { return nextSteadyTime.load(); }

    // What the plug-in did to the host
    std::vector<ClapOutputEvent> takeOutputEvents();
    ClapHostCalls hostCalls() const;
    std::vector<ClapLogMessage> logMessages() const;
    std::set<std::string> requestedExtensions() const;
    /** Calls the plug-in made against the CLAP rules: wrong thread, unsorted output events, ... */
    std::vector<std::string> contractViolations() const;

    // Main-thread services the plug-in may ask for
    /** Calls on_main_thread if the plug-in asked for it; returns whether it did. */
    bool runMainThreadCallbacks();
    /** Fires every registered timer once, whatever its period. */
    void runTimers();
    /** Hands the plug-in each file descriptor it registered that has data waiting (its window
        system's events, for an editor); returns how many. */
    int runPosixFds();
    /** Services callbacks, timers and file descriptors until `done()` holds or `deadline` has passed. */
    bool pumpUntil (const std::function<bool()>& done, std::chrono::milliseconds deadline);

    // The editor (main thread), embedded in an X11 window of the host's
    /** Creates the plug-in's X11 editor at `scale`, embeds it in `parentWindow` and shows it; its
        size in physical pixels. Throws ClapError when the plug-in refuses a step. */
    std::pair<uint32_t, uint32_t> openGui (double scale, unsigned long parentWindow);
    void closeGui();

    // What the host answers the plug-in's thread-check
    bool isMainThread() const noexcept;
    bool isAudioThread() const noexcept;

private:
    enum class Stage
    {
        inactive,
        active,
        processing
    };

    struct Callbacks;
    friend struct Callbacks;
    class AudioCall;

    void requireMainThread (const char* call) const;
    void requireStage (Stage expected, const char* call) const;
    void requireExtension (const void* extension, const char* id) const;
    void violation (std::string what);
    template <typename Update>
    void record (Update&& update);

    clap_process_status processBlock (const float* const* input, float* const* output,
                                      uint32_t frames, std::vector<ClapParamEvent>& events);
    void collect (const clap_event_header_t& event);

    std::shared_ptr<ClapLibrary> library;
    ClapDescriptor pluginDescriptor;
    clap_host_t host {};
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* paramsExtension = nullptr;
    const clap_plugin_state_t* stateExtension = nullptr;
    const clap_plugin_audio_ports_t* audioPortsExtension = nullptr;
    const clap_plugin_latency_t* latencyExtension = nullptr;
    const clap_plugin_tail_t* tailExtension = nullptr;
    const clap_plugin_timer_support_t* timerExtension = nullptr;
    const clap_plugin_posix_fd_support_t* posixFdExtension = nullptr;
    const clap_plugin_gui_t* guiExtension = nullptr;
    bool guiCreated = false;

    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<std::thread::id> audioThread {};
    std::atomic<Stage> stage { Stage::inactive };
    std::atomic<bool> initCalled { false }, beingActivated { false }, callbackRequested { false };
    std::atomic<int64_t> nextSteadyTime { 0 };
    uint32_t minFrames = 0, maxFrames = 0;
    bool stereoInOut = false;

    // The block being processed, for checking the plug-in's output events (audio thread only).
    uint32_t blockFrames = 0, lastOutputTime = 0;

    mutable std::mutex recordLock;
    std::vector<ClapOutputEvent> outputEvents;
    ClapHostCalls calls;
    std::vector<ClapLogMessage> logs;
    std::set<std::string> extensionsAsked;
    std::vector<std::string> violations;
    std::vector<clap_id> timers;
    clap_id nextTimerId = 1;
    std::vector<std::pair<int, clap_posix_fd_flags_t>> posixFds;
};
} // namespace quellar::test
