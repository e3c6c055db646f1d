# JUCE for the build: by default the JUCE 8.0.9 in third_party/ (no network, no install), or with
# QUELLAR_SYSTEM_JUCE=ON an installed JUCE 7.0.5 or later (Debian's juce-modules-source, or one found
# through CMAKE_PREFIX_PATH or JUCE_DIR).
option (QUELLAR_SYSTEM_JUCE "Build against an installed JUCE instead of the one in third_party/" OFF)
set (QUELLAR_LOWEST_JUCE 7.0.5)

if (QUELLAR_SYSTEM_JUCE)
    # JUCE's package accepts only the exact version asked for, so no version is asked for here and
    # the lowest one is checked by hand.
    find_package (JUCE CONFIG REQUIRED)
    set (quellar_juce_origin "${JUCE_DIR}")
else()
    # JUCE's own install rules (its modules and tools) stay out of `cmake --install`.
    add_subdirectory ("${PROJECT_SOURCE_DIR}/third_party/JUCE" "${CMAKE_BINARY_DIR}/third_party/JUCE" EXCLUDE_FROM_ALL)
    get_directory_property (JUCE_VERSION DIRECTORY "${PROJECT_SOURCE_DIR}/third_party/JUCE" DEFINITION JUCE_VERSION)
    set (quellar_juce_origin "${PROJECT_SOURCE_DIR}/third_party/JUCE")
endif()

if (JUCE_VERSION VERSION_LESS QUELLAR_LOWEST_JUCE)
    message (FATAL_ERROR
        "JUCE ${JUCE_VERSION} found at ${JUCE_DIR}, but Quellar Room needs JUCE ${QUELLAR_LOWEST_JUCE} or later. "
        "Point CMAKE_PREFIX_PATH or JUCE_DIR at a newer install.")
endif()

# The VST3 SDK string the plug-in's factory reports comes with JUCE's copy of the SDK.
set (vst_types_header "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/vsttypes.h")
file (STRINGS "${vst_types_header}" vst_version_line REGEX "define[ \t]+kVstVersionString")
string (REGEX MATCH "\"[^\"]+\"" QUELLAR_VST3_SDK_STRING "${vst_version_line}")
string (REPLACE "\"" "" QUELLAR_VST3_SDK_STRING "${QUELLAR_VST3_SDK_STRING}")

message (STATUS "JUCE ${JUCE_VERSION} from ${quellar_juce_origin}; VST3 SDK \"${QUELLAR_VST3_SDK_STRING}\"")
