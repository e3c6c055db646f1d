# What each format adds to the plug-in's shared code, and where each built bundle lands in the build
# tree (tests and tools load them from there).
set (quellar_artefacts "${CMAKE_CURRENT_BINARY_DIR}/QuellarRoom_artefacts/$<CONFIG>")
set (QUELLAR_VST3_BUNDLE "${quellar_artefacts}/VST3/Quellar Room Reverb Free Demo.vst3")
set (QUELLAR_LV2_BUNDLE "${quellar_artefacts}/LV2/Quellar Room Reverb Free Demo.lv2")
set (QUELLAR_CLAP_FILE "${quellar_artefacts}/CLAP/Quellar Room Reverb Free Demo.clap")

if (TARGET QuellarRoom_LV2)
    # JUCE writes the Turtle files by loading the built plug-in; this puts right what LV2's schemas
    # and hosts read differently from what JUCE writes.
    add_custom_command (TARGET QuellarRoom_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -D "BUNDLE=$<TARGET_FILE_DIR:QuellarRoom_LV2>" -D "LV2_URI=${QUELLAR_LV2_URI}"
                -P "${PROJECT_SOURCE_DIR}/cmake/TidyLv2Turtle.cmake"
        VERBATIM)
endif()

if ("CLAP" IN_LIST QUELLAR_FORMATS)
    if (QUELLAR_SYSTEM_JUCE)
        message (FATAL_ERROR "The CLAP build is made with the JUCE in third_party/ only.")
    endif()
    add_subdirectory ("${PROJECT_SOURCE_DIR}/third_party/clap-juce-extensions"
                      "${CMAKE_BINARY_DIR}/third_party/clap-juce-extensions" EXCLUDE_FROM_ALL)

    # The wrapper's FIXME notes build a string the first time process() passes one, which is an
    # allocation on the audio thread (a debug note, printed only in debug builds). The CLAP is
    # built from a copy of the wrapper whose notes are empty; the vendored file stays as it came.
    set (wrapper_source "${PROJECT_SOURCE_DIR}/third_party/clap-juce-extensions/src/wrapper/clap-juce-wrapper.cpp")
    set (quiet_wrapper "${CMAKE_BINARY_DIR}/clap-juce-wrapper-without-notes.cpp")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wrapper_source}")
    file (READ "${wrapper_source}" wrapper_text)
    string (FIND "${wrapper_text}" "\n#if CLAP_SUPPORTS_CUSTOM_FACTORY\n" after_the_notes_macro)
    if (after_the_notes_macro EQUAL -1 OR NOT wrapper_text MATCHES "#define FIXME\\(x\\)")
        message (FATAL_ERROR "${wrapper_source} no longer defines FIXME where expected: look at it again")
    endif()
    string (SUBSTRING "${wrapper_text}" 0 ${after_the_notes_macro} before)
    string (SUBSTRING "${wrapper_text}" ${after_the_notes_macro} -1 after)
    set (quiet_text "${before}\n#undef FIXME\n#define FIXME(x) {}\n${after}")
    if (EXISTS "${quiet_wrapper}")
        file (READ "${quiet_wrapper}" written_text)
    endif()
    if (NOT "${written_text}" STREQUAL "${quiet_text}") # rewritten only when it changes: no needless rebuild
        file (WRITE "${quiet_wrapper}" "${quiet_text}")
    endif()
    set_property (TARGET clap_juce_sources PROPERTY INTERFACE_SOURCES "${quiet_wrapper}")
    clap_juce_extensions_plugin (TARGET QuellarRoom
        CLAP_ID "${QUELLAR_CLAP_ID}"
        CLAP_FEATURES audio-effect reverb stereo
        CLAP_SUPPORT_URL "https://brenvale.example.com"
        CLAP_USE_JUCE_PARAMETER_RANGES ALL) # hosts show and automate the values in their own units
endif()

# Thread-locals in the plug-in (JUCE's, the wrappers') live in the static TLS block the C library
# reserves for loaded libraries: with the default model, the first use on each new thread (the
# host's audio thread among them) allocates the library's block there.
foreach (target QuellarRoom QuellarRoom_VST3 QuellarRoom_LV2 QuellarRoom_CLAP)
    if (TARGET ${target})
        target_compile_options (${target} PRIVATE -ftls-model=initial-exec)
        target_link_options (${target} PRIVATE -ftls-model=initial-exec)
    endif()
endforeach()
