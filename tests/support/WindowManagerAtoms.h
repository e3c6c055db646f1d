#pragma once

namespace quellar::test
{
/** Interns the window-manager atoms JUCE asks for but a bare X server (Xvfb with no window
    manager) lacks, and keeps that display connection open so the server keeps them. Does
    nothing without a display. Call before JUCE opens its own connection. */
void keepWindowManagerAtoms();

/** Closes the connection opened by keepWindowManagerAtoms, after JUCE has shut down. */
void releaseWindowManagerAtoms();
} // namespace quellar::test
