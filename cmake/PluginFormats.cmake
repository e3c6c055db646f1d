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
    clap_juce_extensions_plugin (TARGET QuellarRoom
        CLAP_ID "${QUELLAR_CLAP_ID}"
        CLAP_FEATURES audio-effect reverb stereo
        CLAP_SUPPORT_URL "https://brenvale.example.com"
        CLAP_USE_JUCE_PARAMETER_RANGES ALL) # hosts show and automate the values in their own units
endif()
