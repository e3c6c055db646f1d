// Kept apart from JUCE code: Xlib's macros (None, Bool, Status ...) clash with JUCE's names.
#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// Non-null from a successful keepWindowManagerAtoms until releaseWindowManagerAtoms; nothing else
// is sent on it once the atoms are interned.
Display* atomKeeper = nullptr;

const char* const windowManagerAtoms[] {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
    "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
};
} // namespace

namespace quellar::test
{
void keepWindowManagerAtoms()
{
    // A repeated call keeps the first connection instead of overwriting its pointer and leaking
    // it.
    if (atomKeeper != nullptr || std::getenv ("DISPLAY") == nullptr)
        return;

    atomKeeper = XOpenDisplay (nullptr);
    if (atomKeeper == nullptr)
        return;

    internWindowManagerAtoms (atomKeeper);
}

void internWindowManagerAtoms (Display* display)
{
    // False for only_if_exists makes the server create a missing atom; an existing one is just
    // looked up.
    for (const auto* name : windowManagerAtoms)
        XInternAtom (display, name, False);
    XSync (display, False);
}

void reportXErrorsAndCarryOn()
{
    // The handler is process-wide, so it also covers connections JUCE opens, until another
    // XSetErrorHandler call replaces it. Xlib ignores the returned 0; returning at all is what
    // lets the process continue.
    XSetErrorHandler ([] (Display*, XErrorEvent* event)
                      {
                          std::fprintf (stderr, "X error %d on request %d (resource 0x%lx), carrying on\n",
                                        (int) event->error_code, (int) event->request_code, event->resourceid);
                          return 0;
                      });
}

void releaseWindowManagerAtoms()
{
    if (atomKeeper != nullptr)
        XCloseDisplay (atomKeeper);
    // Makes a second release do nothing and lets keepWindowManagerAtoms connect again.
    atomKeeper = nullptr;
}
} // namespace quellar::test
