/*
 * Loads a CLAP library and drives one plug-in from it as a minimal host that checks both sides of
 * the contract. ClapLibrary opens the file, copies its descriptors and undoes that on destruction;
 * ClapPlugin shares it and goes through create, init, activate, start and process, then back down.
 * Callbacks is the C side the plug-in calls into, reaching its ClapPlugin through raw context
 * pointers. Misuse by the test throws ClapError, while misuse by the plug-in is noted in
 * violations and the run goes on. Those notes sit behind recordLock, as callbacks may come on
 * several threads.
 */
#include "ClapHost.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace quellar::test
{
namespace
{
// Optional C strings become empty ones here, because building a std::string from a null pointer is
// undefined.
std::string text (const char* maybeNull) { return maybeNull != nullptr ? maybeNull : ""; }

// Fixed-size name fields: a plug-in that fills one to the brim leaves no terminator.
std::string boundedText (const char* buffer, std::size_t capacity)
{
    // strnlen stops at the capacity, so a full 256-byte field gives 256 characters and a shorter
    // one ends at its terminator.
    return { buffer, strnlen (buffer, capacity) };
}

// Must follow directly on the failed dlopen, since a later dl call may replace the message.
std::string lastLoaderError()
{
    // dlerror clears its message as it hands it out, so the result is kept; asking twice would
    // give null the second time.
    const char* message = dlerror();
    return message != nullptr ? message : "unknown dlopen error";
}

// Copies the text out of the plug-in's own memory, so a descriptor stays valid after the library
// has been unloaded.
ClapDescriptor describe (const clap_plugin_descriptor_t& raw)
{
    ClapDescriptor descriptor { text (raw.id), text (raw.name), text (raw.vendor), text (raw.version),
                                text (raw.url), text (raw.description), {} };
    // The list ends at a null entry, and the pointer to the list may be null as well, which gives
    // no features.
    for (auto feature = raw.features; feature != nullptr && *feature != nullptr; ++feature)
        descriptor.features.emplace_back (*feature);
    return descriptor;
}

// The cast is unchecked, so Extension must be the struct that CLAP defines for this id. A null
// answer stays null, and requireExtension turns it into an error once a test needs the extension.
// CLAP allows this query only after init has been called.
template <typename Extension>
const Extension* extensionOf (const clap_plugin_t& plugin, const char* id)
{
    return static_cast<const Extension*> (plugin.get_extension (&plugin, id));
}

// Checked once at creation, so the later calls through the plug-in's function table need no null
// tests of their own.
bool hasEveryCall (const clap_plugin_t& p)
{
    return p.init != nullptr && p.destroy != nullptr && p.activate != nullptr && p.deactivate != nullptr
           && p.start_processing != nullptr && p.stop_processing != nullptr && p.reset != nullptr
           && p.process != nullptr && p.get_extension != nullptr && p.on_main_thread != nullptr;
}

// Builds the wire form of one automation point. Starting from a zeroed struct leaves the header's
// flags at 0.
clap_event_param_value_t toClapEvent (const ClapParamEvent& event)
{
    clap_event_param_value_t raw {};
    // Receivers judge by this size how much follows the header; collect makes the same test on
    // events coming the other way.
    raw.header.size = sizeof (raw);
    raw.header.time = event.time;
    raw.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    raw.header.type = CLAP_EVENT_PARAM_VALUE;
    raw.param_id = event.paramId;
    // The cookie goes back to the plug-in as it was given in the parameter's info; this host does
    // not look inside it.
    raw.cookie = event.cookie;
    raw.note_id = -1; // every note, port, channel and key: a plain automation point
    raw.port_index = -1;
    raw.channel = -1;
    raw.key = -1;
    raw.value = event.value;
    return raw;
}

// CLAP wants events in time order. The sort is stable, so events on one frame keep the caller's
// order: values 0.2 then 0.8, both at frame 64, reach the plug-in in that order and 0.8 is the
// last one set.
void sortByTime (std::vector<ClapParamEvent>& events)
{
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.time < b.time; });
}

// Collects what state.save writes, taking at most `chunk` bytes per call, so that a plug-in which
// ignores short writes is found out.
struct StateSink
{
    std::vector<uint8_t> bytes;
    std::size_t chunk;
};

// Feeds state.load from `position` onward, at most `chunk` bytes per call. It refers to the
// caller's vector, which must outlive the load.
struct StateSource
{
    const std::vector<uint8_t>& bytes;
    std::size_t position, chunk;
};
} // namespace

//==============================================================================
std::shared_ptr<ClapLibrary> ClapLibrary::open (const std::string& path)
{
    // Whatever fails from here on, the destructor undoes what was done so far.
    std::shared_ptr<ClapLibrary> library (new ClapLibrary());
    // Set first because path() is used in later error messages, also by ClapPlugin.
    library->filePath = path;

    // RTLD_NOW makes unresolved functions fail here with a message, not in the middle of a test.
    // RTLD_LOCAL keeps the plug-in's symbols from being used to resolve those of libraries loaded
    // later.
    library->handle = dlopen (path.c_str(), RTLD_LOCAL | RTLD_NOW);
    if (library->handle == nullptr)
        throw ClapError ("cannot load " + path + ": " + lastLoaderError());

    // The returned entry points into the loaded library, so it is valid only while the handle is
    // open.
    const auto* entry = static_cast<const clap_plugin_entry_t*> (dlsym (library->handle, "clap_entry"));
    if (entry == nullptr)
        throw ClapError (path + " exports no clap_entry");
    // The version comes before the function pointers, as the rest of the struct has a known layout
    // only for a compatible version.
    if (! clap_version_is_compatible (entry->clap_version))
        throw ClapError (path + " speaks CLAP " + std::to_string (entry->clap_version.major) + "."
                         + std::to_string (entry->clap_version.minor) + ", not 1.x");
    // The destructor calls deinit without a null test, so it is checked here before init can
    // succeed.
    if (entry->init == nullptr || entry->deinit == nullptr || entry->get_factory == nullptr)
        throw ClapError (path + ": clap_entry lacks init, deinit or get_factory");

    // On failure `initialised` is still false, so the destructor closes the library without
    // calling deinit. CLAP asks for deinit only after an init that succeeded.
    if (! entry->init (path.c_str()))
        throw ClapError (path + ": clap_entry.init failed");
    // The entry is stored before the flag, because the destructor takes `initialised` as its sign
    // that `entry` can be used.
    library->entry = entry;
    library->initialised = true;

    // The factory may be asked for only after a successful init. Its three calls are checked
    // together, so the ClapPlugin constructor can use create_plugin unchecked.
    const auto* factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr || factory->get_plugin_count == nullptr || factory->get_plugin_descriptor == nullptr
        || factory->create_plugin == nullptr)
        throw ClapError (path + " has no usable plug-in factory");
    library->pluginFactory = factory;

    const auto count = factory->get_plugin_count (factory);
    // A missing descriptor fails the whole open and does not leave a gap: with a count of 2 and
    // null at index 1, the error names index 1 and no library is returned.
    for (uint32_t index = 0; index < count; ++index)
    {
        const auto* raw = factory->get_plugin_descriptor (factory, index);
        if (raw == nullptr)
            throw ClapError (path + ": no descriptor at index " + std::to_string (index));
        library->pluginDescriptors.push_back (describe (*raw));
    }
    return library;
}

// Also runs on a half-opened library when open throws. The order matters: deinit is code inside
// the library, so it must run before dlclose unmaps it.
ClapLibrary::~ClapLibrary()
{
    if (initialised)
        entry->deinit();
    if (handle != nullptr)
        dlclose (handle);
}

//==============================================================================
template <typename Update>
void ClapPlugin::record (Update&& update)
{
    // The mutex is not recursive. An update must therefore not call violation, count or another
    // method that records, or the thread would wait for itself.
    const std::lock_guard<std::mutex> hold (recordLock);
    update();
}

/** Makes the calling thread the audio thread for the length of one call. */
class ClapPlugin::AudioCall
{
public:
    // Claims the role by swapping the empty thread id for the caller's in one atomic step. A claim
    // fails even when the same thread already holds the role, so public calls that open an
    // AudioCall must not be nested; processInBlocks therefore uses processBlock, not process.
    explicit AudioCall (ClapPlugin& pluginToCall) : owner (pluginToCall)
    {
        // A default-constructed id stands for no thread. It is a local variable because a failed
        // exchange writes the current holder into it.
        auto nobody = std::thread::id();
        if (! owner.audioThread.compare_exchange_strong (nobody, std::this_thread::get_id()))
            throw ClapError ("two audio-thread calls at once: the plug-in must never see that");
    }

    // Runs on exceptions too, so a failed block does not leave the thread marked as the audio
    // thread.
    ~AudioCall() { owner.audioThread.store (std::thread::id()); }

    AudioCall (const AudioCall&) = delete;
    AudioCall& operator= (const AudioCall&) = delete;

private:
    ClapPlugin& owner;
};

//==============================================================================
/** The C entry points the plug-in calls back into; each finds its ClapPlugin through host_data or ctx. */
struct ClapPlugin::Callbacks
{
    // Relies on host_data holding the ClapPlugin's address, set before create_plugin. The object
    // must stay at that address for as long as the plug-in lives.
    static ClapPlugin& of (const clap_host_t* host) { return *static_cast<ClapPlugin*> (host->host_data); }

    /** The thread a host call may come on, as CLAP's headers tag it. */
    enum class Rule
    {
        anyThread,
        mainThread,
        notAudioThread,
        audioThread
    };

    // Judges the calling thread at the moment of the call. A test's main thread inside an
    // AudioCall counts as the audio thread, so a mainThread rule fails there and an audioThread
    // rule holds.
    static bool follows (const ClapPlugin& self, Rule rule)
    {
        switch (rule)
        {
            case Rule::anyThread: return true;
            case Rule::mainThread: return self.isMainThread();
            case Rule::notAudioThread: return ! self.isAudioThread();
            case Rule::audioThread: return self.isAudioThread();
        }
        return false;
    }

    /** Counts one call of `name`, and notes it when it came on a thread its rule forbids. */
    static ClapPlugin& count (const clap_host_t* host, int ClapHostCalls::*counter, const char* name, Rule rule)
    {
        // Indexed by Rule, so the order must match the enum. The first entry is empty because
        // anyThread cannot be broken.
        static constexpr const char* wrongThread[] { "", "off the main thread", "on the audio thread", "off the audio thread" };
        auto& self = of (host);
        // violation takes recordLock itself, so it is called before the counter's own record, not
        // from within it. The call is counted even when the thread was wrong.
        if (! follows (self, rule))
            self.violation (std::string (name) + " called " + wrongThread[static_cast<int> (rule)]);
        // A null counter stands for calls that are checked but have no tally in ClapHostCalls.
        if (counter != nullptr)
            self.record ([&] { ++(self.calls.*counter); });
        return self;
    }

    static const void* getExtension (const clap_host_t* host, const char* id);

    static void requestRestart (const clap_host_t* host) { count (host, &ClapHostCalls::restart, "request_restart", Rule::anyThread); }
    static void requestProcess (const clap_host_t* host) { count (host, &ClapHostCalls::process, "request_process", Rule::anyThread); }

    // Only sets a flag, as the request may come on any thread; on_main_thread runs later, when the
    // test calls runMainThreadCallbacks. Several requests before that give one callback.
    static void requestCallback (const clap_host_t* host)
    {
        count (host, &ClapHostCalls::callback, "request_callback", Rule::anyThread).callbackRequested.store (true);
    }

    // Accepts messages on any thread, so it goes around count. A null message is kept as an empty
    // one.
    static void log (const clap_host_t* host, clap_log_severity severity, const char* message)
    {
        auto& self = of (host);
        self.record ([&] { self.logs.push_back ({ severity, text (message) }); });
    }

    static bool isMainThread (const clap_host_t* host) { return of (host).isMainThread(); }
    static bool isAudioThread (const clap_host_t* host) { return of (host).isAudioThread(); }

    static void paramsRescan (const clap_host_t* host, clap_param_rescan_flags flags)
    {
        auto& self = count (host, &ClapHostCalls::paramsRescan, "params.rescan", Rule::mainThread);
        // CLAP permits a full rescan only while the plug-in is inactive, since it may add or
        // remove parameters.
        if ((flags & CLAP_PARAM_RESCAN_ALL) != 0 && self.isActive())
            self.violation ("params.rescan (CLAP_PARAM_RESCAN_ALL) while active");
        // Flags of all rescans are merged, so a test sees the union: a rescan with 1 and then one
        // with 4 leaves 5.
        self.record ([&] { self.calls.paramsRescanFlags |= flags; });
    }

    static void paramsClear (const clap_host_t* host, clap_id, clap_param_clear_flags)
    {
        count (host, &ClapHostCalls::paramsClear, "params.clear", Rule::mainThread);
    }

    static void paramsRequestFlush (const clap_host_t* host)
    {
        count (host, &ClapHostCalls::paramsRequestFlush, "params.request_flush", Rule::notAudioThread);
    }

    static void stateMarkDirty (const clap_host_t* host)
    {
        count (host, &ClapHostCalls::stateMarkDirty, "state.mark_dirty", Rule::mainThread);
    }

    static void latencyChanged (const clap_host_t* host)
    {
        // CLAP lets the latency change only within activate. The flag is true just while
        // plugin->activate runs, so a call before or after it is noted, even on the right thread.
        auto& self = count (host, &ClapHostCalls::latencyChanged, "latency.changed", Rule::mainThread);
        if (! self.beingActivated.load())
            self.violation ("latency.changed called outside activate");
    }

    static void tailChanged (const clap_host_t* host)
    {
        count (host, &ClapHostCalls::tailChanged, "tail.changed", Rule::audioThread);
    }

    static bool audioPortsIsRescanFlagSupported (const clap_host_t* host, uint32_t)
    {
        // Ports are read afresh at every activate, so any change is picked up.
        count (host, nullptr, "audio-ports.is_rescan_flag_supported", Rule::mainThread);
        return true;
    }

    static void audioPortsRescan (const clap_host_t* host, uint32_t flags)
    {
        // Masks out the names flag and looks at what is left. A rescan of names alone is allowed
        // while active; that flag combined with another one is noted.
        auto& self = count (host, &ClapHostCalls::audioPortsRescan, "audio-ports.rescan", Rule::mainThread);
        if ((flags & ~static_cast<uint32_t> (CLAP_AUDIO_PORTS_RESCAN_NAMES)) != 0 && self.isActive())
            self.violation ("audio-ports.rescan of more than names while active");
        self.record ([&] { self.calls.audioPortsRescanFlags |= flags; });
    }

    static bool registerTimer (const clap_host_t* host, uint32_t, clap_id* timerId)
    {
        // count has let go of recordLock by the time it returns, so taking the lock again below
        // does not deadlock.
        auto& self = count (host, nullptr, "timer-support.register_timer", Rule::mainThread);
        if (timerId == nullptr)
            return false;
        // One lock covers both the new id and its entry in the list, so a reader does not see one
        // without the other.
        const std::lock_guard<std::mutex> hold (self.recordLock);
        *timerId = self.nextTimerId++;
        self.timers.push_back (*timerId);
        return true;
    }

    static bool unregisterTimer (const clap_host_t* host, clap_id timerId)
    {
        auto& self = count (host, nullptr, "timer-support.unregister_timer", Rule::mainThread);
        const std::lock_guard<std::mutex> hold (self.recordLock);
        // An unknown id, or one removed before, answers false and leaves the list alone.
        const auto found = std::find (self.timers.begin(), self.timers.end(), timerId);
        if (found == self.timers.end())
            return false;
        self.timers.erase (found);
        return true;
    }

    static bool registerFd (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
    {
        auto& self = count (host, nullptr, "posix-fd-support.register_fd", Rule::mainThread);
        const std::lock_guard<std::mutex> hold (self.recordLock);
        // A descriptor can be registered once; a second try fails and keeps the first flags.
        // Changing them is what modifyFd is for.
        for (const auto& registered : self.posixFds)
            if (registered.first == fd)
                return false;
        self.posixFds.emplace_back (fd, flags);
        return true;
    }

    static bool modifyFd (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
    {
        auto& self = count (host, nullptr, "posix-fd-support.modify_fd", Rule::mainThread);
        const std::lock_guard<std::mutex> hold (self.recordLock);
        for (auto& registered : self.posixFds)
            if (registered.first == fd)
            {
                // Replaces the old flags and does not merge them: read followed by a modify to
                // write leaves write only.
                registered.second = flags;
                return true;
            }
        return false;
    }

    static bool unregisterFd (const clap_host_t* host, int fd)
    {
        auto& self = count (host, nullptr, "posix-fd-support.unregister_fd", Rule::mainThread);
        const std::lock_guard<std::mutex> hold (self.recordLock);
        const auto found = std::find_if (self.posixFds.begin(), self.posixFds.end(), [fd] (const auto& r) { return r.first == fd; });
        if (found == self.posixFds.end())
            return false;
        self.posixFds.erase (found);
        return true;
    }

    // A host that shows editors answers their requests; with no window manager to ask, this one
    // grants them (the window's size is then read back with gui.get_size).
    static void guiResizeHintsChanged (const clap_host_t* host) { count (host, nullptr, "gui.resize_hints_changed", Rule::anyThread); }
    // The comma expression records the call and then answers true. The width and height asked for
    // are not kept.
    static bool guiRequestResize (const clap_host_t* host, uint32_t, uint32_t) { return count (host, nullptr, "gui.request_resize", Rule::anyThread), true; }
    static bool guiRequestShow (const clap_host_t* host) { return count (host, nullptr, "gui.request_show", Rule::anyThread), true; }
    static bool guiRequestHide (const clap_host_t* host) { return count (host, nullptr, "gui.request_hide", Rule::anyThread), true; }
    static void guiClosed (const clap_host_t* host, bool) { count (host, nullptr, "gui.closed", Rule::mainThread); }

    // Owns the events of one call together with the CLAP list that exposes them. It must stay in
    // place until the plug-in's call returns, because the list points back at it.
    struct InputEvents
    {
        ClapPlugin& owner;
        std::vector<clap_event_param_value_t> events;
        clap_input_events_t list;
    };

    // Expects events already in time order and copies them as they come. All of them are added
    // before the list is handed out, so the header pointers that inputGet returns are not moved by
    // a growing vector.
    static void makeInputEvents (InputEvents& input, const std::vector<ClapParamEvent>& events)
    {
        for (const auto& event : events)
            input.events.push_back (toClapEvent (event));
        // Stores the address of `input` itself, so filling in one object and then copying it would
        // leave the list pointing at the old one.
        input.list.ctx = &input;
        input.list.size = &inputSize;
        input.list.get = &inputGet;
    }

    static uint32_t inputSize (const clap_input_events_t* list)
    {
        return static_cast<uint32_t> (static_cast<const InputEvents*> (list->ctx)->events.size());
    }

    // Reading past the end is noted and answered with null. With 3 events, indexes 0 to 2 give
    // headers and 3 is a violation.
    static const clap_event_header_t* inputGet (const clap_input_events_t* list, uint32_t index)
    {
        const auto& input = *static_cast<const InputEvents*> (list->ctx);
        if (index >= input.events.size())
        {
            input.owner.violation ("in_events.get (" + std::to_string (index) + ") past the end");
            return nullptr;
        }
        // The header is the first member of the event, so the plug-in can cast this pointer back
        // to the full parameter event.
        return &input.events[index].header;
    }

    // Takes the ClapPlugin from ctx, unlike the input list, whose ctx is an InputEvents.
    static bool tryPush (const clap_output_events_t* list, const clap_event_header_t* event)
    {
        auto& self = *static_cast<ClapPlugin*> (list->ctx);
        // An event smaller than its own header cannot be read reliably, so it is refused before
        // collect looks at the fields.
        if (event == nullptr || event->size < sizeof (clap_event_header_t))
        {
            self.violation ("out_events.try_push of a null or truncated event");
            return false;
        }
        self.collect (*event);
        return true;
    }

    // Takes part of what is offered, as CLAP streams may. With a chunk of 4, a 10-byte save goes
    // in as 4, 4 and 2, provided the plug-in loops on the returned count; one that assumes a full
    // write loses the rest.
    static int64_t write (const clap_ostream_t* stream, const void* buffer, uint64_t size)
    {
        auto& sink = *static_cast<StateSink*> (stream->ctx);
        const auto count = static_cast<std::size_t> (std::min (size, static_cast<uint64_t> (sink.chunk)));
        if (count > 0 && buffer == nullptr)
            return -1;
        const auto* bytes = static_cast<const uint8_t*> (buffer);
        sink.bytes.insert (sink.bytes.end(), bytes, bytes + count);
        return static_cast<int64_t> (count);
    }

    // Gives the smallest of what is asked, what is left and the chunk. For 10 bytes, a chunk of 4
    // and large requests, the calls return 4, 4, 2 and then 0, which is CLAP's end of stream.
    static int64_t read (const clap_istream_t* stream, void* buffer, uint64_t size)
    {
        auto& source = *static_cast<StateSource*> (stream->ctx);
        const auto left = static_cast<uint64_t> (source.bytes.size() - source.position);
        const auto count = static_cast<std::size_t> (std::min ({ size, left, static_cast<uint64_t> (source.chunk) }));
        if (count > 0 && buffer == nullptr)
            return -1;
        // memcpy must not be given a null pointer even for zero bytes, and an empty read at the
        // end may come with one.
        if (count > 0)
            std::memcpy (buffer, source.bytes.data() + source.position, count);
        source.position += count;
        return static_cast<int64_t> (count);
    }

    static const clap_host_log_t logExtension;
    static const clap_host_thread_check_t threadCheckExtension;
    static const clap_host_params_t paramsExtension;
    static const clap_host_state_t stateExtension;
    static const clap_host_latency_t latencyExtension;
    static const clap_host_tail_t tailExtension;
    static const clap_host_audio_ports_t audioPortsExtension;
    static const clap_host_timer_support_t timerExtension;
    static const clap_host_posix_fd_support_t posixFdExtension;
    static const clap_host_gui_t guiExtension;
};

const clap_host_log_t ClapPlugin::Callbacks::logExtension { &log };
// Both functions have the same signature, so the compiler would not notice if they were swapped;
// the order must follow CLAP's struct.
const clap_host_thread_check_t ClapPlugin::Callbacks::threadCheckExtension { &isMainThread, &isAudioThread };
const clap_host_params_t ClapPlugin::Callbacks::paramsExtension { &paramsRescan, &paramsClear, &paramsRequestFlush };
const clap_host_state_t ClapPlugin::Callbacks::stateExtension { &stateMarkDirty };
const clap_host_latency_t ClapPlugin::Callbacks::latencyExtension { &latencyChanged };
const clap_host_tail_t ClapPlugin::Callbacks::tailExtension { &tailChanged };
const clap_host_audio_ports_t ClapPlugin::Callbacks::audioPortsExtension { &audioPortsIsRescanFlagSupported, &audioPortsRescan };
const clap_host_timer_support_t ClapPlugin::Callbacks::timerExtension { &registerTimer, &unregisterTimer };
// registerFd and modifyFd share a signature, so only their order here tells them apart.
const clap_host_posix_fd_support_t ClapPlugin::Callbacks::posixFdExtension { &registerFd, &modifyFd, &unregisterFd };
// Show and hide share a signature too, and must stay in the order of CLAP's struct.
const clap_host_gui_t ClapPlugin::Callbacks::guiExtension { &guiResizeHintsChanged, &guiRequestResize, &guiRequestShow, &guiRequestHide, &guiClosed };

// Returns pointers to static tables, which stay valid for the life of the program. The id is noted
// before the search, so requestedExtensions also lists those this host does not offer.
const void* ClapPlugin::Callbacks::getExtension (const clap_host_t* host, const char* id)
{
    auto& self = of (host);
    // CLAP lets a plug-in query the host from init onward. The flag is raised just before init is
    // called, so a query within init passes and one made during create_plugin is noted.
    if (! self.initCalled.load())
        self.violation ("host.get_extension called before plugin.init");
    if (id == nullptr)
        return nullptr;
    self.record ([&] { self.extensionsAsked.insert (id); });

    const std::pair<const char*, const void*> offered[] {
        { CLAP_EXT_LOG, &logExtension },
        { CLAP_EXT_THREAD_CHECK, &threadCheckExtension },
        { CLAP_EXT_PARAMS, &paramsExtension },
        { CLAP_EXT_STATE, &stateExtension },
        { CLAP_EXT_LATENCY, &latencyExtension },
        { CLAP_EXT_TAIL, &tailExtension },
        { CLAP_EXT_AUDIO_PORTS, &audioPortsExtension },
        { CLAP_EXT_TIMER_SUPPORT, &timerExtension },
        { CLAP_EXT_POSIX_FD_SUPPORT, &posixFdExtension },
        { CLAP_EXT_GUI, &guiExtension },
    };
    for (const auto& [name, extension] : offered)
        if (std::strcmp (id, name) == 0)
            return extension;
    return nullptr;
}

//==============================================================================
ClapPlugin::ClapPlugin (const std::string& path, const std::string& pluginId)
    : ClapPlugin (ClapLibrary::open (path), pluginId)
{
}

// A throw from here does not run ~ClapPlugin, so each failure after create_plugin destroys the
// plug-in by hand. The library member is released by the language either way.
ClapPlugin::ClapPlugin (std::shared_ptr<ClapLibrary> fromLibrary, const std::string& pluginId)
    : library (std::move (fromLibrary))
{
    if (library == nullptr)
        throw ClapError ("no library to create a plug-in from");

    const auto& all = library->descriptors();
    // An empty id picks the first plug-in in the library. An empty library ends at the same check
    // as an unknown id, with different wording.
    const auto found = pluginId.empty() ? all.begin()
                                        : std::find_if (all.begin(), all.end(), [&] (const auto& d) { return d.id == pluginId; });
    if (found == all.end())
        throw ClapError (library->path() + " holds no plug-in " + (pluginId.empty() ? "at all" : pluginId));
    pluginDescriptor = *found;

    // The host struct must be complete before create_plugin, which receives its address and may
    // call back at once.
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Quellar test host";
    host.vendor = "Brenvale";
    host.url = "https://brenvale.example.com";
    host.version = "1.0";
    host.get_extension = &Callbacks::getExtension;
    host.request_restart = &Callbacks::requestRestart;
    host.request_process = &Callbacks::requestProcess;
    host.request_callback = &Callbacks::requestCallback;

    const auto& factory = library->factory();
    plugin = factory.create_plugin (&factory, &host, pluginDescriptor.id.c_str());
    if (plugin == nullptr)
        throw ClapError ("create_plugin failed for " + pluginDescriptor.id);
    if (! hasEveryCall (*plugin))
    {
        // destroy may itself be one of the missing calls, so it is tested before use.
        if (plugin->destroy != nullptr)
            plugin->destroy (plugin);
        throw ClapError (pluginDescriptor.id + " leaves some of clap_plugin's calls null");
    }

    // Must come before init, or the host queries a plug-in makes inside it would be noted as too
    // early.
    initCalled.store (true);
    if (! plugin->init (plugin))
    {
        plugin->destroy (plugin); // a plug-in whose init failed still needs destroying
        throw ClapError ("init failed for " + pluginDescriptor.id);
    }

    // Looked up once after init and kept for the plug-in's life. Each pointer is null when the
    // plug-in lacks the extension, which is an error only for the methods that need it.
    paramsExtension = extensionOf<clap_plugin_params_t> (*plugin, CLAP_EXT_PARAMS);
    stateExtension = extensionOf<clap_plugin_state_t> (*plugin, CLAP_EXT_STATE);
    audioPortsExtension = extensionOf<clap_plugin_audio_ports_t> (*plugin, CLAP_EXT_AUDIO_PORTS);
    latencyExtension = extensionOf<clap_plugin_latency_t> (*plugin, CLAP_EXT_LATENCY);
    tailExtension = extensionOf<clap_plugin_tail_t> (*plugin, CLAP_EXT_TAIL);
    timerExtension = extensionOf<clap_plugin_timer_support_t> (*plugin, CLAP_EXT_TIMER_SUPPORT);
    posixFdExtension = extensionOf<clap_plugin_posix_fd_support_t> (*plugin, CLAP_EXT_POSIX_FD_SUPPORT);
    guiExtension = extensionOf<clap_plugin_gui_t> (*plugin, CLAP_EXT_GUI);
}

// Winds down whatever stage the test left: a processing plug-in is stopped, deactivated and
// destroyed; an active one skips the first step.
ClapPlugin::~ClapPlugin()
{
    // The editor goes while the plug-in still exists, since hide and destroy are calls into it.
    closeGui();
    // Nothing else runs an audio-thread call once the owner destroys the plug-in.
    if (stage.load() == Stage::processing)
    {
        // Marks this thread directly because AudioCall can throw, and a throw from a destructor
        // ends the program.
        audioThread.store (std::this_thread::get_id());
        plugin->stop_processing (plugin);
        audioThread.store (std::thread::id());
    }
    // `stage` is not updated by the stop above, so a plug-in that was processing gets here as well
    // and is deactivated.
    if (stage.load() != Stage::inactive)
        plugin->deactivate (plugin);
    plugin->destroy (plugin);
    // The library goes last, with the member: deinit and dlclose once no plug-in of it is left.
}

//==============================================================================
void ClapPlugin::violation (std::string what)
{
    // Takes recordLock, so it must not be called from inside a record update.
    record ([&] { violations.push_back (std::move (what)); });
}

bool ClapPlugin::isMainThread() const noexcept
{
    // One thread may play both parts in a test; while it is processing it is the audio thread only.
    const auto self = std::this_thread::get_id();
    return self == mainThread && audioThread.load() != self;
}

bool ClapPlugin::isAudioThread() const noexcept { return audioThread.load() == std::this_thread::get_id(); }

// Guards the test's side of the contract. It also throws on the main thread during an AudioCall,
// for example when a callback from process calls back into a main-thread method.
void ClapPlugin::requireMainThread (const char* call) const
{
    if (! isMainThread())
        throw ClapError (std::string (call) + " must be called on the main thread");
}

void ClapPlugin::requireStage (Stage expected, const char* call) const
{
    // Indexed by Stage, so the order must follow that enum.
    static constexpr const char* names[] { "inactive", "active and not processing", "processing" };
    const auto now = stage.load();
    if (now != expected)
        throw ClapError (std::string (call) + " needs the plug-in " + names[static_cast<int> (expected)]
                         + ", it is " + names[static_cast<int> (now)]);
}

void ClapPlugin::requireExtension (const void* extension, const char* id) const
{
    if (extension == nullptr)
        throw ClapError (pluginDescriptor.id + " does not offer " + id);
}

//==============================================================================
uint32_t ClapPlugin::paramCount() const
{
    requireMainThread ("params.count");
    requireExtension (paramsExtension, CLAP_EXT_PARAMS);
    return paramsExtension->count (plugin);
}

ClapParamInfo ClapPlugin::paramInfo (uint32_t index) const
{
    requireMainThread ("params.get_info");
    requireExtension (paramsExtension, CLAP_EXT_PARAMS);
    // Zeroed first, so fields the plug-in leaves alone read as 0 or empty text.
    clap_param_info_t raw {};
    if (! paramsExtension->get_info (plugin, index, &raw))
        throw ClapError ("params.get_info (" + std::to_string (index) + ") failed");
    return { raw.id, boundedText (raw.name, sizeof (raw.name)), boundedText (raw.module, sizeof (raw.module)),
             raw.min_value, raw.max_value, raw.default_value, raw.flags, raw.cookie };
}

std::vector<ClapParamInfo> ClapPlugin::params() const
{
    std::vector<ClapParamInfo> all;
    // One index that fails throws out of the whole listing, so a returned vector has exactly
    // `count` entries.
    const auto count = paramCount();
    for (uint32_t index = 0; index < count; ++index)
        all.push_back (paramInfo (index));
    return all;
}

std::optional<double> ClapPlugin::paramValue (clap_id id) const
{
    requireMainThread ("params.get_value");
    requireExtension (paramsExtension, CLAP_EXT_PARAMS);
    double value = 0.0;
    // No value means the plug-in refused the id, which a test can tell apart from a real value of
    // 0.
    if (! paramsExtension->get_value (plugin, id, &value))
        return std::nullopt;
    return value;
}

std::optional<std::string> ClapPlugin::valueToText (clap_id id, double value) const
{
    requireMainThread ("params.value_to_text");
    requireExtension (paramsExtension, CLAP_EXT_PARAMS);
    // Longer text depends on the plug-in keeping to the given capacity; boundedText copes with a
    // missing terminator.
    char buffer[256] {};
    if (! paramsExtension->value_to_text (plugin, id, value, buffer, sizeof (buffer)))
        return std::nullopt;
    return boundedText (buffer, sizeof (buffer));
}

std::optional<double> ClapPlugin::textToValue (clap_id id, const std::string& textToRead) const
{
    requireMainThread ("params.text_to_value");
    requireExtension (paramsExtension, CLAP_EXT_PARAMS);
    double value = 0.0;
    if (! paramsExtension->text_to_value (plugin, id, textToRead.c_str(), &value))
        return std::nullopt;
    return value;
}

// Sends events without audio and returns just what the plug-in pushed in answer. Earlier output
// stays queued for takeOutputEvents.
std::vector<ClapOutputEvent> ClapPlugin::flushParams (std::vector<ClapParamEvent> events)
{
    requireExtension (paramsExtension, CLAP_EXT_PARAMS);
    sortByTime (events);
    Callbacks::InputEvents input { *this, {}, {} };
    Callbacks::makeInputEvents (input, events);
    const clap_output_events_t output { this, &Callbacks::tryPush };

    // Remembers where this flush's output starts. With 3 events queued and 2 pushed by the flush,
    // entries 3 and 4 are returned and removed, and the first 3 remain.
    std::size_t before = 0;
    record ([&] { before = outputEvents.size(); });
    // A flush has no block length, and 0 turns off collect's check against the block's end. The
    // time-order check still applies, starting from 0.
    blockFrames = 0;
    lastOutputTime = 0;

    // flush is an audio-thread call while active, a main-thread one otherwise.
    if (isActive())
    {
        // The scope ends with the flush, so the thread is the main thread again before the results
        // are gathered.
        const AudioCall audio (*this);
        paramsExtension->flush (plugin, &input.list, &output);
    }
    else
    {
        requireMainThread ("params.flush");
        paramsExtension->flush (plugin, &input.list, &output);
    }

    std::vector<ClapOutputEvent> pushed;
    record ([&] {
        // Worked out under the lock from an index, because pushes may have reallocated the vector
        // and made an older iterator invalid.
        const auto from = outputEvents.begin() + static_cast<std::ptrdiff_t> (before);
        pushed.assign (from, outputEvents.end());
        outputEvents.erase (from, outputEvents.end());
    });
    return pushed;
}

//==============================================================================
std::vector<uint8_t> ClapPlugin::saveState (std::size_t writeChunk)
{
    requireMainThread ("state.save");
    requireExtension (stateExtension, CLAP_EXT_STATE);
    // A chunk of zero would accept nothing, and a plug-in that loops until all is written might
    // not end.
    if (writeChunk == 0)
        throw ClapError ("saveState needs a write chunk of at least one byte");
    StateSink sink { {}, writeChunk };
    const clap_ostream_t stream { &sink, &Callbacks::write };
    if (! stateExtension->save (plugin, &stream))
        throw ClapError ("state.save failed");
    // The move is needed: `bytes` is a member of a local, which the language would otherwise copy
    // on return.
    return std::move (sink.bytes);
}

// Returns the plug-in's own verdict and does not throw on false, so tests can feed it damaged
// state and expect a refusal.
bool ClapPlugin::loadState (const std::vector<uint8_t>& bytes, std::size_t readChunk)
{
    requireMainThread ("state.load");
    requireExtension (stateExtension, CLAP_EXT_STATE);
    if (readChunk == 0)
        throw ClapError ("loadState needs a read chunk of at least one byte");
    StateSource source { bytes, 0, readChunk };
    const clap_istream_t stream { &source, &Callbacks::read };
    return stateExtension->load (plugin, &stream);
}

//==============================================================================
std::vector<ClapAudioPortInfo> ClapPlugin::audioPorts (bool isInput) const
{
    requireMainThread ("audio-ports.get");
    requireExtension (audioPortsExtension, CLAP_EXT_AUDIO_PORTS);
    std::vector<ClapAudioPortInfo> ports;
    // A refused index throws, so the returned list is complete and in the plug-in's order.
    const auto count = audioPortsExtension->count (plugin, isInput);
    for (uint32_t index = 0; index < count; ++index)
    {
        clap_audio_port_info_t raw {};
        if (! audioPortsExtension->get (plugin, index, isInput, &raw))
            throw ClapError (std::string ("audio-ports.get of ") + (isInput ? "input " : "output ")
                             + std::to_string (index) + " failed");
        ports.push_back ({ raw.id, boundedText (raw.name, sizeof (raw.name)), text (raw.port_type),
                           raw.flags, raw.channel_count, raw.in_place_pair });
    }
    return ports;
}

// Needs an active plug-in, because latency may depend on the sample rate given to activate.
uint32_t ClapPlugin::latency() const
{
    requireMainThread ("latency.get");
    requireExtension (latencyExtension, CLAP_EXT_LATENCY);
    if (! isActive())
        throw ClapError ("latency.get needs the plug-in active");
    return latencyExtension->get (plugin);
}

uint32_t ClapPlugin::tail() const
{
    requireMainThread ("tail.get");
    requireExtension (tailExtension, CLAP_EXT_TAIL);
    // A tail in samples needs the sample rate: clap-juce-extensions logs a misbehaving host otherwise.
    if (! isActive())
        throw ClapError ("tail.get needs the plug-in active");
    return tailExtension->get (plugin);
}

//==============================================================================
bool ClapPlugin::activate (double sampleRate, uint32_t minFrameCount, uint32_t maxFrameCount)
{
    requireMainThread ("activate");
    requireStage (Stage::inactive, "activate");
    // Rejects an empty range: 1 and 512 pass, as do 512 and 512, but 0 and 512 or 513 and 512
    // throw before the plug-in is asked.
    if (minFrameCount == 0 || minFrameCount > maxFrameCount)
        throw ClapError ("activate needs 1 <= minFrames <= maxFrames");

    // process() feeds one stereo port each way; the ports are read while they may still change.
    const auto oneStereoPort = [this] (bool isInput)
    {
        // Without the audio-ports extension the list is empty and the answer is false. Activation
        // still goes ahead; processBlock is what refuses later.
        const auto ports = audioPortsExtension != nullptr ? audioPorts (isInput) : std::vector<ClapAudioPortInfo>();
        return ports.size() == 1 && ports.front().channelCount == numChannels;
    };
    stereoInOut = oneStereoPort (true) && oneStereoPort (false);

    // Opens the window in which latencyChanged accepts the call, and closes it as soon as activate
    // returns, whatever the result.
    beingActivated.store (true);
    const auto activated = plugin->activate (plugin, sampleRate, minFrameCount, maxFrameCount);
    beingActivated.store (false);
    // A refused activation leaves the stage inactive and the old limits in place, so the test may
    // try again with other values.
    if (activated)
    {
        minFrames = minFrameCount;
        maxFrames = maxFrameCount;
        stage.store (Stage::active);
    }
    return activated;
}

void ClapPlugin::deactivate()
{
    requireMainThread ("deactivate");
    // Throws while processing, so stopProcessing must come first.
    requireStage (Stage::active, "deactivate");
    plugin->deactivate (plugin);
    stage.store (Stage::inactive);
}

// May be called from any one thread, which becomes the audio thread for this call. If the plug-in
// refuses, the stage stays active.
bool ClapPlugin::startProcessing()
{
    requireStage (Stage::active, "start_processing");
    const AudioCall audio (*this);
    if (! plugin->start_processing (plugin))
        return false;
    stage.store (Stage::processing);
    return true;
}

void ClapPlugin::stopProcessing()
{
    // The stage is checked before the audio role is claimed, so a call in the wrong order gets an
    // error about the stage.
    requireStage (Stage::processing, "stop_processing");
    const AudioCall audio (*this);
    plugin->stop_processing (plugin);
    stage.store (Stage::active);
}

void ClapPlugin::reset()
{
    // Works in either active stage, processing or not.
    if (! isActive())
        throw ClapError ("reset needs the plug-in active");
    const AudioCall audio (*this);
    plugin->reset (plugin);
}

//==============================================================================
clap_process_status ClapPlugin::process (const float* const* input, float* const* output, uint32_t frames,
                                         std::vector<ClapParamEvent> events)
{
    requireStage (Stage::processing, "process");
    const AudioCall audio (*this);
    return processBlock (input, output, frames, events);
}

// Cuts a whole buffer into blocks and moves each event into the block it falls in. 1000 frames in
// blocks of 256 give 256, 256, 256 and 232, and an event at frame 300 goes to the second block at
// 44. The last, shorter block must still reach the activated minimum, or processBlock throws. An
// empty buffer makes no call.
StereoBuffer ClapPlugin::processInBlocks (const StereoBuffer& input, uint32_t blockSize, std::vector<ClapParamEvent> events)
{
    requireStage (Stage::processing, "process");
    if (input[0].size() != input[1].size())
        throw ClapError ("processInBlocks needs channels of one length");
    if (blockSize == 0)
        throw ClapError ("processInBlocks needs a block size of at least one frame");

    const auto total = input[0].size();
    sortByTime (events);
    // After sorting, the last event is the latest, so one test covers all. Frames run from 0 to
    // total - 1, so an event at `total` is refused.
    if (! events.empty() && events.back().time >= total)
        throw ClapError ("an event at frame " + std::to_string (events.back().time) + " lies past the buffer");

    StereoBuffer output { std::vector<float> (total), std::vector<float> (total) };
    // Held over the whole loop, so no other audio-thread call can come between two blocks.
    const AudioCall audio (*this);
    std::size_t nextEvent = 0;
    for (std::size_t start = 0; start < total; start += blockSize)
    {
        const auto frames = static_cast<uint32_t> (std::min<std::size_t> (blockSize, total - start));
        std::vector<ClapParamEvent> blockEvents;
        // nextEvent carries on from block to block. Since the events are sorted, each is handed
        // over once and the scan stops at the first that belongs to a later block.
        for (; nextEvent < events.size() && events[nextEvent].time < start + frames; ++nextEvent)
        {
            blockEvents.push_back (events[nextEvent]);
            // Input times become relative to the block. Output events are recorded with the time
            // the plug-in gave, so theirs are relative to their block too.
            blockEvents.back().time -= static_cast<uint32_t> (start);
        }

        const float* in[] { input[0].data() + start, input[1].data() + start };
        float* out[] { output[0].data() + start, output[1].data() + start };
        // An error stops the run and discards the output so far. Other statuses, also those asking
        // for sleep, do not keep the next block from being processed.
        if (processBlock (in, out, frames, blockEvents) == CLAP_PROCESS_ERROR)
            throw ClapError ("process returned CLAP_PROCESS_ERROR at frame " + std::to_string (start));
    }
    return output;
}

// Expects the caller to hold an AudioCall and to have checked the stage. Its own checks come
// before the plug-in is called, so a throw leaves the steady time unchanged.
clap_process_status ClapPlugin::processBlock (const float* const* input, float* const* output, uint32_t frames,
                                              std::vector<ClapParamEvent>& events)
{
    if (! stereoInOut)
        throw ClapError ("process feeds one stereo port each way, and the plug-in has other ports");
    if (frames < minFrames || frames > maxFrames)
        throw ClapError ("a block of " + std::to_string (frames) + " frames is outside the activated "
                         + std::to_string (minFrames) + ".." + std::to_string (maxFrames));
    sortByTime (events);
    if (! events.empty() && events.back().time >= frames)
        throw ClapError ("an event at frame " + std::to_string (events.back().time) + " lies past the block");

    Callbacks::InputEvents in { *this, {}, {} };
    Callbacks::makeInputEvents (in, events);
    const clap_output_events_t out { this, &Callbacks::tryPush };

    // The input buffers are read-only by contract; CLAP's struct just has no const for them.
    clap_audio_buffer_t inputBuffer {};
    // data32 alone is set, so the plug-in gets 32-bit float buffers; data64 stays null from the
    // zeroed struct.
    inputBuffer.data32 = const_cast<float**> (input);
    inputBuffer.channel_count = numChannels;
    clap_audio_buffer_t outputBuffer {};
    outputBuffer.data32 = const_cast<float**> (output);
    outputBuffer.channel_count = numChannels;

    clap_process_t call {};
    // Counts the frames of all earlier blocks: after two blocks of 256 the third starts at 512.
    call.steady_time = nextSteadyTime.load();
    call.frames_count = frames;
    call.transport = nullptr; // a free-running host
    call.audio_inputs = &inputBuffer;
    call.audio_outputs = &outputBuffer;
    call.audio_inputs_count = 1;
    call.audio_outputs_count = 1;
    call.in_events = &in.list;
    call.out_events = &out;

    // Lets collect check output times against this block. It goes back to 0 right after the call.
    blockFrames = frames;
    lastOutputTime = 0;
    const auto status = plugin->process (plugin, &call);
    blockFrames = 0;
    // Advances even if the plug-in reported an error, as the time of that block has passed.
    nextSteadyTime.fetch_add (frames);

    // The known statuses form one unbroken range from error to sleep, so two comparisons are
    // enough. An unknown one is noted and still returned.
    if (status < CLAP_PROCESS_ERROR || status > CLAP_PROCESS_SLEEP)
        violation ("process returned the unknown status " + std::to_string (status));
    return status;
}

// Copies the fields tests look at, because the plug-in's event need not outlive try_push. Events
// of other kinds are kept with an invalid id and NaN, which cannot be mistaken for a real value.
void ClapPlugin::collect (const clap_event_header_t& header)
{
    ClapOutputEvent event { header.space_id, header.type, header.time, header.flags, CLAP_INVALID_ID,
                            std::numeric_limits<double>::quiet_NaN() };
    if (header.space_id == CLAP_CORE_EVENT_SPACE_ID)
    {
        // The size is tested before the cast, as type alone does not prove that the bytes after
        // the header are there.
        if (header.type == CLAP_EVENT_PARAM_VALUE && header.size >= sizeof (clap_event_param_value_t))
        {
            const auto& value = reinterpret_cast<const clap_event_param_value_t&> (header);
            event.paramId = value.param_id;
            event.value = value.value;
        }
        else if ((header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header.type == CLAP_EVENT_PARAM_GESTURE_END)
                 && header.size >= sizeof (clap_event_param_gesture_t))
        {
            // A gesture carries an id but no value, so the value stays NaN.
            event.paramId = reinterpret_cast<const clap_event_param_gesture_t&> (header).param_id;
        }
    }

    // In a block of 256, frame 255 is the last allowed. The event is noted and still recorded
    // below, so the test can look at it.
    if (blockFrames > 0 && header.time >= blockFrames)
        violation ("an output event at frame " + std::to_string (header.time) + " of a block of "
                   + std::to_string (blockFrames));
    // Equal times are in order. Pushing 10, 10 and 5 gives one violation, at the 5, and the next
    // event is compared with 5.
    if (header.time < lastOutputTime)
        violation ("output events pushed out of time order");
    lastOutputTime = header.time;

    record ([&] { outputEvents.push_back (event); });
}

//==============================================================================
std::vector<ClapOutputEvent> ClapPlugin::takeOutputEvents()
{
    const std::lock_guard<std::mutex> hold (recordLock);
    // Hands over the list and leaves an empty one, so each event is taken once.
    return std::exchange (outputEvents, {});
}

ClapHostCalls ClapPlugin::hostCalls() const
{
    const std::lock_guard<std::mutex> hold (recordLock);
    // Returns a copy made under the lock, so the test can read it while the plug-in goes on
    // calling.
    return calls;
}

std::vector<ClapLogMessage> ClapPlugin::logMessages() const
{
    const std::lock_guard<std::mutex> hold (recordLock);
    return logs;
}

std::set<std::string> ClapPlugin::requestedExtensions() const
{
    const std::lock_guard<std::mutex> hold (recordLock);
    return extensionsAsked;
}

std::vector<std::string> ClapPlugin::contractViolations() const
{
    const std::lock_guard<std::mutex> hold (recordLock);
    return violations;
}

//==============================================================================
bool ClapPlugin::runMainThreadCallbacks()
{
    requireMainThread ("on_main_thread");
    // The flag is cleared before the callback, not after it. A request made from within
    // on_main_thread then survives and is served on the next call.
    if (! callbackRequested.exchange (false))
        return false;
    plugin->on_main_thread (plugin);
    return true;
}

// Fires each registered timer once, whatever period was asked for; how often it is called sets the
// pace.
void ClapPlugin::runTimers()
{
    requireMainThread ("timer-support.on_timer");
    std::vector<clap_id> registered;
    // Works on a copy without holding the lock, because on_timer may register or unregister timers
    // and those callbacks take recordLock. A timer added during this pass waits for the next one.
    record ([&] { registered = timers; });
    if (registered.empty())
        return;
    if (timerExtension == nullptr)
    {
        violation ("timers registered without the plug-in's clap.timer-support");
        return;
    }

    for (const auto id : registered)
    {
        // An earlier timer's callback may have unregistered this one.
        bool stillRegistered = false;
        record ([&] { stillRegistered = std::find (timers.begin(), timers.end(), id) != timers.end(); });
        if (stillRegistered)
            timerExtension->on_timer (plugin, id);
    }
}

// Returns the number of on_fd calls made, which is 0 when nothing is ready.
int ClapPlugin::runPosixFds()
{
    requireMainThread ("posix-fd-support.on_fd");
    std::vector<pollfd> waiting;
    record ([&]
    {
        // Translates the CLAP flags to poll's: read and write together become POLLIN | POLLOUT.
        // Errors need no flag, because poll reports them unasked.
        for (const auto& [fd, flags] : posixFds)
            waiting.push_back ({ fd, (short) (((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0) | ((flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0)), 0 });
    });
    // The timeout of 0 makes poll return at once. Its result is negative on failure and 0 when
    // nothing is ready, and both end here.
    if (waiting.empty() || poll (waiting.data(), (nfds_t) waiting.size(), 0) <= 0)
        return 0;
    if (posixFdExtension == nullptr)
    {
        violation ("file descriptors registered without the plug-in's clap.posix-fd-support");
        return 0;
    }

    int handed = 0;
    for (const auto& ready : waiting)
        if (ready.revents != 0)
        {
            // Built from what poll found, so a hang-up reaches the plug-in as an error flag even
            // if it registered for reading only.
            clap_posix_fd_flags_t flags = 0;
            if ((ready.revents & POLLIN) != 0)
                flags |= CLAP_POSIX_FD_READ;
            if ((ready.revents & POLLOUT) != 0)
                flags |= CLAP_POSIX_FD_WRITE;
            if ((ready.revents & (POLLERR | POLLHUP)) != 0)
                flags |= CLAP_POSIX_FD_ERROR;
            posixFdExtension->on_fd (plugin, ready.fd, flags);
            ++handed;
        }
    return handed;
}

// Follows CLAP's order for an embedded editor: create, scale, size, parent, show. The size
// returned is the one read before the window is attached and shown.
std::pair<uint32_t, uint32_t> ClapPlugin::openGui (double scale, unsigned long parentWindow)
{
    requireMainThread ("gui.create");
    requireExtension (guiExtension, CLAP_EXT_GUI);
    if (! guiExtension->is_api_supported (plugin, CLAP_WINDOW_API_X11, false))
        throw ClapError ("gui.is_api_supported refuses embedded X11");
    if (! guiExtension->create (plugin, CLAP_WINDOW_API_X11, false))
        throw ClapError ("gui.create failed");
    // Set as soon as create succeeds, so if a later step throws, closeGui or the destructor still
    // destroys the editor.
    guiCreated = true;
    if (! guiExtension->set_scale (plugin, scale))
        throw ClapError ("gui.set_scale refused " + std::to_string (scale));

    uint32_t width = 0, height = 0;
    if (! guiExtension->get_size (plugin, &width, &height))
        throw ClapError ("gui.get_size failed");

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parentWindow;
    if (! guiExtension->set_parent (plugin, &window))
        throw ClapError ("gui.set_parent failed");
    if (! guiExtension->show (plugin))
        throw ClapError ("gui.show failed");
    return { width, height };
}

// Can be called at any time and more than once; without an open editor it does nothing. The flag
// also vouches for guiExtension, since openGui sets it only after checking that pointer.
void ClapPlugin::closeGui()
{
    if (! guiCreated)
        return;
    guiCreated = false;
    guiExtension->hide (plugin);
    guiExtension->destroy (plugin);
}

// Stands in for a host's event loop on the main thread. `done` is asked after each pass and before
// the clock, so a deadline of 0 still gives one full pass, and success on the last pass counts.
bool ClapPlugin::pumpUntil (const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    // Uses the steady clock, so a change of the system time does not stretch or cut the wait.
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        runMainThreadCallbacks();
        runTimers();
        runPosixFds();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        // Short enough to keep timers and descriptors responsive, and it leaves the processor to
        // the plug-in's own threads.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}
} // namespace quellar::test
