// Kept apart from JUCE code: Xlib's macros (None, Bool, Status ...) clash with JUCE's names.
#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
Display* atomKeeper = nullptr;

// JUCE looks these up "only if they exist" and then uses them; None makes the server reply BadAtom.
const char* const windowManagerAtoms[] { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
                                         "WM_STATE", "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                         "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                         "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                                         "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS" };
} // namespace

namespace quellar::test
{
void keepWindowManagerAtoms()
{
    if (atomKeeper != nullptr || std::getenv ("DISPLAY") == nullptr)
        return;

    atomKeeper = XOpenDisplay (nullptr);
    if (atomKeeper == nullptr)
        return;

    for (const auto* name : windowManagerAtoms)
        XInternAtom (atomKeeper, name, False);
    XSync (atomKeeper, False);
}

void releaseWindowManagerAtoms()
{
    if (atomKeeper != nullptr)
        XCloseDisplay (atomKeeper);
    atomKeeper = nullptr;
}
} // namespace quellar::test
