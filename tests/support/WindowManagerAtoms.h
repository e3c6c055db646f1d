#pragma once

struct _XDisplay; // Xlib's Display, kept out of JUCE code

namespace quellar::test
{
/** Creates on `display` the window-manager atoms JUCE only looks up (never creates): a bare Xvfb
    has none of them, and JUCE then sends atom 0 and dies with BadAtom. They last while the
    connection is open. */
void internWindowManagerAtoms (_XDisplay* display);

/** Interns the window-manager atoms JUCE asks for but a bare X server (Xvfb with no window
    manager) lacks, and keeps that display connection open so the server keeps them. Does
    nothing without a display. Call before JUCE opens its own connection. */
void keepWindowManagerAtoms();

/** Reports X protocol errors on standard error and carries on, as a DAW's X error handler does,
    instead of Xlib's default of ending the process. JUCE 8 installs no handler in a process that is
    not its own app, and its embedding code asks for a property of a window that is not there yet. */
void reportXErrorsAndCarryOn();

/** Closes the connection opened by keepWindowManagerAtoms, after JUCE has shut down. */
void releaseWindowManagerAtoms();
} // namespace quellar::test
