// The Standalone app starts on the test display, shows its window and quits cleanly when closed.
#include "WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; startApp copies the variables from it.
extern char** environ;

#ifdef QUELLAR_STANDALONE_EXECUTABLE

namespace
{
/** The mapped top-level window that process `pid` has put on `display`, if any. */
std::optional<Window> findWindowOf (Display* display, Window parent, pid_t pid, Atom pidAtom)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int numChildren = 0;
    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &numChildren) == 0)
        return {};

    // The search goes depth first and stops at the first match, but the child list is still freed
    // on the way out.
    std::optional<Window> found;
    for (unsigned int i = 0; i < numChildren && ! found; ++i)
    {
        Atom type = 0;
        int format = 0;
        unsigned long numItems = 0, remaining = 0;
        unsigned char* data = nullptr;
        // Asks for a single CARDINAL. A property of another type comes back with no items, which
        // the numItems test below turns away.
        if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &numItems,
                                &remaining, &data) == Success && data != nullptr)
        {
            XWindowAttributes attributes {};
            // Xlib hands out 32-bit properties as an array of longs, 8 bytes each on 64-bit Linux,
            // hence the cast. IsViewable means that the window and all its ancestors are mapped,
            // so one that was created but not yet shown doesn't count.
            if (numItems == 1 && (pid_t) *reinterpret_cast<unsigned long*> (data) == pid
                && XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
            // Xlib allocated the data, so it's released whether or not the window matched.
            XFree (data);
        }
        // A window manager may put the app's window inside a frame of its own, so looking at the
        // root's direct children isn't enough.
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
    // Format 32 makes the message data an array of longs, which is how l[0] and l[1] are filled
    // below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, which is the
    // app.
    XSendEvent (display, window, False, NoEventMask, &event);
    // Xlib buffers its requests. The caller next waits for the process without touching the
    // display, so an unsent close could sit in the buffer.
    XFlush (display);
}

/** Starts the app with its settings in `home` (not the user's), standard error into `errors`,
    and without DISPLAY when `withDisplay` is false. */
pid_t startApp (const juce::File& home, const juce::File& errors, bool withDisplay)
{
    // Goes in first, and the loop below drops the inherited HOME, so the app sees just this one.
    const auto homeVariable = ("HOME=" + home.getFullPathName()).toStdString();
    std::vector<std::string> environment { homeVariable };
    // The equals sign is part of the comparison, so only the exact names are dropped:
    // WAYLAND_DISPLAY, for example, is passed on.
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp (*variable, "HOME=", 5) != 0 && (withDisplay || std::strncmp (*variable, "DISPLAY=", 8) != 0))
            environment.emplace_back (*variable);
    // Collected only once `environment` is complete. Adding a string later could move the others
    // and leave these pointers dangling.
    std::vector<char*> environmentPointers;
    for (auto& variable : environment)
        environmentPointers.push_back (variable.data());
    // posix_spawn finds the end of the list by this null pointer.
    environmentPointers.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 2, errors.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::string executable = QUELLAR_STANDALONE_EXECUTABLE;
    char* arguments[] { executable.data(), nullptr };
    pid_t pid = 0;
    if (posix_spawn (&pid, executable.c_str(), &actions, nullptr, arguments, environmentPointers.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

/** The child's wait status once it has ended within `seconds`, else nothing. */
std::optional<int> waitForExit (pid_t pid, double seconds)
{
    for (double waited = 0.0; waited < seconds; waited += 0.05)
    {
        int status = 0;
        // WNOHANG returns 0 while the child is still running. Once it returns the pid the child is
        // reaped and its status can't be fetched again, so the caller has to keep the result.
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
    // The test needs a real display; without one it's reported as skipped, not failed.
    if (display == nullptr)
        GTEST_SKIP() << "no X display: run under xvfb-run";

    quellar::test::internWindowManagerAtoms (display);

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quellar_standalone_home", "", false);
    home.createDirectory();
    // Kept inside the temporary home, so deleting that folder removes it too. It has to be read
    // before then.
    const auto errors = home.getChildFile ("stderr.txt");
    const auto pid = startApp (home, errors, true);
    // The pid is later passed to kill, where -1 would reach every process the user may signal.
    ASSERT_GT (pid, 0);

    // The property in which a client publishes its process ID; findWindowOf uses it to tell the
    // app's window from others on the display.
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    std::optional<Window> window;
    std::optional<int> earlyExit;
    // 600 tries with a 50 ms sleep make the 30 s named in the failure message below.
    for (int attempt = 0; attempt < 600 && ! window && ! earlyExit; ++attempt)
    {
        juce::Thread::sleep (50);
        window = findWindowOf (display, DefaultRootWindow (display), pid, pidAtom);
        earlyExit = waitForExit (pid, 0.0);
    }

    ASSERT_FALSE (earlyExit.has_value()) << "the app ended before showing a window, status " << *earlyExit;
    if (! window)
    {
        // SIGKILL can't be caught, so the wait that follows is sure to end, and it reaps the child
        // so no zombie stays behind.
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        FAIL() << "no window from the app within 30 s";
    }

    // JUCE 8 loses a close that arrives while the window is still settling, so the close is
    // asked again each second, as a user would click again.
    std::optional<int> status;
    // Up to 20 requests, each followed by about a second of waiting. The loop ends as soon as
    // there is a status.
    for (int attempt = 0; attempt < 20 && ! status; ++attempt)
    {
        sendClose (display, *window);
        status = waitForExit (pid, 1.0);
    }
    if (! status)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        // FAIL returns from the test at once, so the display and the folder are released before
        // it.
        XCloseDisplay (display);
        home.deleteRecursively();
        FAIL() << "the app did not quit when its window was closed";
    }

    EXPECT_TRUE (WIFEXITED (*status)) << "ended by signal " << WTERMSIG (*status);
    // The exit code has a meaning only if the process exited by itself and wasn't ended by a
    // signal.
    if (WIFEXITED (*status))
    {
        EXPECT_EQ (WEXITSTATUS (*status), 0);
    }
    // The test machine runs no JACK server: libjack's failure to connect is not the user's business.
    EXPECT_FALSE (errors.loadFileAsString().containsIgnoreCase ("jack")) << errors.loadFileAsString();

    XCloseDisplay (display);
    home.deleteRecursively();
}

// Starts the app with DISPLAY removed and expects it to end by itself with a failure status and a
// message naming the cause.
TEST (StandaloneApp, WithoutADisplayItSaysSoInOneLineAndFails)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quellar_standalone_home", "", false);
    home.createDirectory();
    const auto errors = home.getChildFile ("stderr.txt");

    const auto pid = startApp (home, errors, false);
    ASSERT_GT (pid, 0);
    const auto status = waitForExit (pid, 20.0);
    // Ends an app that is still running, so nothing writes to the folder while it is read and
    // deleted. `status` stays empty, and the first assertion below reports it.
    if (! status)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
    const auto message = errors.loadFileAsString();
    // Done before the assertions, since a failing ASSERT leaves the test and would skip the
    // cleanup.
    home.deleteRecursively();

    ASSERT_TRUE (status.has_value()) << "the app kept running without a display";
    ASSERT_TRUE (WIFEXITED (*status)) << "ended by signal " << WTERMSIG (*status);
    EXPECT_NE (WEXITSTATUS (*status), 0);
    // Removing the newlines must shorten the text by exactly one character: "abc\n" gives 3 + 1 =
    // 4. An empty message fails too, as 0 + 1 is not 0.
    EXPECT_EQ (message.removeCharacters ("\n").length() + 1, message.length()) << "one line: " << message;
    EXPECT_TRUE (message.startsWith ("quellar-room: ")) << message;
    EXPECT_TRUE (message.contains ("display")) << message;
}

#endif
