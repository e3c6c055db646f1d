# Linux's desktop here is X11: the Standalone app's display check and the editor and host-level
# tests' screenshots and clicks use Xlib, and the tests load Linux bundles. Elsewhere (macOS, not
# built on these machines) the project configures without X11: the app keeps JUCE's own entry
# point and the test suites are left out.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package (X11 REQUIRED)
    set (QUELLAR_X11_DESKTOP ON)
else()
    set (QUELLAR_X11_DESKTOP OFF)
endif()
