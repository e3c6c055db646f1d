// The Standalone app's entry point: JUCE's own app, after two checks JUCE does not make.
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <dlfcn.h>
#include <iostream>

juce::JUCEApplicationBase* juce_CreateApplication(); // JUCE's Standalone app

namespace
{
/** JUCE opens the display without checking and crashes when there is none. */
bool canOpenDisplay()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay (display);
    return true;
}

extern "C" void ignoreJackMessage (const char*) {}

/** JUCE lists ALSA first but also asks JACK for its devices; with no JACK server running, libjack
    prints its failure to connect line by line. Its messages are silenced before JUCE loads it
    (the library, loaded once, keeps the setting); a running JACK server still works. */
void silenceJackMessages()
{
    void* jack = dlopen ("libjack.so.0", RTLD_LAZY);
    if (jack == nullptr)
        return;

    using SetMessageFunction = void (*) (void (*) (const char*));
    for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
        if (auto* set = reinterpret_cast<SetMessageFunction> (dlsym (jack, name)))
            set (ignoreJackMessage);
}
} // namespace

int main (int argc, char* argv[])
{
    if (! canOpenDisplay())
    {
        const auto* display = std::getenv ("DISPLAY");
        std::cerr << "quellar-room: cannot open the X display " << (display != nullptr ? "'" + std::string (display) + "'" : "(DISPLAY is not set)")
                  << "; the app needs a graphical session (quellar-render renders files without one)" << std::endl;
        return 1;
    }

    silenceJackMessages();

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
