#include "WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

/** main() of the suites that open windows: the window-manager atoms exist before JUCE connects. */
int main (int argc, char** argv)
{
    quellar::test::keepWindowManagerAtoms();
    quellar::test::reportXErrorsAndCarryOn();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    quellar::test::releaseWindowManagerAtoms();
    return result;
}
