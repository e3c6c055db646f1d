# Finds JUCE 7.0.5 or any later JUCE (Debian's 7.0.5, or JUCE 8 from CMAKE_PREFIX_PATH or JUCE_DIR).
# JUCE's package accepts only the exact version asked for, so no version is asked for here and the
# lowest one is checked by hand.
set (QUELLAR_LOWEST_JUCE 7.0.5)

find_package (JUCE CONFIG REQUIRED)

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

message (STATUS "JUCE ${JUCE_VERSION} from ${JUCE_DIR}; VST3 SDK \"${QUELLAR_VST3_SDK_STRING}\"")
