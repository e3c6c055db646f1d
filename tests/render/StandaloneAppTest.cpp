// The Standalone app starts on the test display, shows its window and quits cleanly when closed.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

#ifdef QUELLAR_STANDALONE_EXECUTABLE

namespace
{
/** The window-manager atoms JUCE only looks up (never creates): a bare Xvfb has none of them and
    JUCE then sends atom 0 and dies with BadAtom. Created on this connection, they last while it is open. */
constexpr const char* windowManagerAtoms[] {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
    "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
};

/** The mapped top-level window that process `pid` has put on `display`, if any. */
std::optional<Window> findWindowOf (Display* display, Window parent, pid_t pid, Atom pidAtom)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int numChildren = 0;
    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &numChildren) == 0)
        return {};

    std::optional<Window> found;
    for (unsigned int i = 0; i < numChildren && ! found; ++i)
    {
        Atom type = 0;
        int format = 0;
        unsigned long numItems = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &numItems,
                                &remaining, &data) == Success && data != nullptr)
        {
            XWindowAttributes attributes {};
            if (numItems == 1 && (pid_t) *reinterpret_cast<unsigned long*> (data) == pid
                && XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
            XFree (data);
        }
        if (! found)
            found = findWindowOf (display, children[i], pid, pidAtom);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

/** Asks a window to close, as a window manager's close button does. */
void sendClose (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}

/** The child's wait status once it has ended within `seconds`, else nothing. */
std::optional<int> waitForExit (pid_t pid, double seconds)
{
    for (double waited = 0.0; waited < seconds; waited += 0.05)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
            return status;
        juce::Thread::sleep (50);
    }
    return {};
}
} // namespace

TEST (StandaloneApp, OpensItsWindowAndQuitsCleanlyWhenClosed)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display: run under xvfb-run";

    for (const auto* name : windowManagerAtoms)
        XInternAtom (display, name, False);
    XSync (display, False);

    // Its settings go into a scratch home, not the user's.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quellar_standalone_home", "", false);
    home.createDirectory();
    const auto homeVariable = ("HOME=" + home.getFullPathName()).toStdString();
    std::vector<std::string> environment { homeVariable };
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp (*variable, "HOME=", 5) != 0)
            environment.emplace_back (*variable);
    std::vector<char*> environmentPointers;
    for (auto& variable : environment)
        environmentPointers.push_back (variable.data());
    environmentPointers.push_back (nullptr);

    std::string executable = QUELLAR_STANDALONE_EXECUTABLE;
    char* arguments[] { executable.data(), nullptr };
    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, executable.c_str(), nullptr, nullptr, arguments, environmentPointers.data()), 0);

    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    std::optional<Window> window;
    std::optional<int> earlyExit;
    for (int attempt = 0; attempt < 600 && ! window && ! earlyExit; ++attempt)
    {
        juce::Thread::sleep (50);
        window = findWindowOf (display, DefaultRootWindow (display), pid, pidAtom);
        earlyExit = waitForExit (pid, 0.0);
    }

    ASSERT_FALSE (earlyExit.has_value()) << "the app ended before showing a window, status " << *earlyExit;
    if (! window)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        FAIL() << "no window from the app within 30 s";
    }

    sendClose (display, *window);
    auto status = waitForExit (pid, 20.0);
    if (! status)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        XCloseDisplay (display);
        home.deleteRecursively();
        FAIL() << "the app did not quit when its window was closed";
    }

    EXPECT_TRUE (WIFEXITED (*status)) << "ended by signal " << WTERMSIG (*status);
    if (WIFEXITED (*status))
    {
        EXPECT_EQ (WEXITSTATUS (*status), 0);
    }

    XCloseDisplay (display);
    home.deleteRecursively();
}

#endif
