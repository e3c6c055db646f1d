# The JUCE configuration every target that compiles JUCE shares: the plug-in, its in-process tests,
# the hosting tools and tests (the web build takes the same definitions, cmake/JuceDefinitions.cmake).
include ("${CMAKE_CURRENT_LIST_DIR}/JuceDefinitions.cmake")
add_library (quellar_juce_settings INTERFACE)
target_compile_definitions (quellar_juce_settings INTERFACE ${quellar_juce_definitions})
# JUCE 8 has no splash screen and warns about the flag that turned 7's off.
if (JUCE_VERSION VERSION_LESS 8)
    target_compile_definitions (quellar_juce_settings INTERFACE JUCE_DISPLAY_SPLASH_SCREEN=0)
endif()
target_link_libraries (quellar_juce_settings INTERFACE juce::juce_recommended_config_flags)

# Link-time optimisation of the plug-in's code: JUCE's recommendation, except that GCC runs its
# partitions in parallel instead of one by one (and saying so on every link).
add_library (quellar_lto INTERFACE)
if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options (quellar_lto INTERFACE $<$<CONFIG:Release>:-flto=auto>)
    # The link also compiles the VST3 SDK's string code, whose one false alarm would show on every link.
    target_link_options (quellar_lto INTERFACE $<$<CONFIG:Release>:-flto=auto -Wno-stringop-overflow>)
else()
    target_link_libraries (quellar_lto INTERFACE juce::juce_recommended_lto_flags)
endif()

# zlib, libpng, libjpeg and FLAC come from the system's libraries, as in Debian's JUCE: a Debian
# package must not carry its own copies of them, and the system's copies get its security updates.
# FLAC only reaches the tools that read audio files (the plug-in reads none).
add_library (quellar_flac INTERFACE)
if (NOT APPLE)
    find_package (PkgConfig REQUIRED)
    pkg_check_modules (QUELLAR_IMAGE_LIBS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)
    target_compile_definitions (quellar_juce_settings INTERFACE
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0)
    target_link_libraries (quellar_juce_settings INTERFACE PkgConfig::QUELLAR_IMAGE_LIBS)

    pkg_check_modules (FLAC REQUIRED IMPORTED_TARGET flac)
    target_compile_definitions (quellar_flac INTERFACE JUCE_INCLUDE_FLAC_CODE=0)
    target_link_libraries (quellar_flac INTERFACE PkgConfig::FLAC)
endif()

# JUCE compiled once for everything that hosts the plug-in (quellar-render, the host-level tests,
# the page-art tool): these link this library instead of compiling the modules each. It hosts VST3,
# and LV2 where the LV2 is built.
add_library (quellar_juce_host STATIC)
target_link_libraries (quellar_juce_host
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        quellar_juce_settings
        quellar_flac
        ${CMAKE_DL_LIBS})
target_compile_definitions (quellar_juce_host PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=$<IF:$<TARGET_EXISTS:QuellarRoom_LV2>,1,0>
    JUCE_STANDALONE_APPLICATION=1
    INTERFACE $<TARGET_PROPERTY:quellar_juce_host,COMPILE_DEFINITIONS>)
target_include_directories (quellar_juce_host SYSTEM INTERFACE $<TARGET_PROPERTY:quellar_juce_host,INCLUDE_DIRECTORIES>)
set_target_properties (quellar_juce_host PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
quellar_quiet_juce_sources (quellar_juce_host)

# In-process tests, benchmarks and the fuzzer link the plug-in's own code, compiled as it ships.
function (quellar_link_plugin_code target)
    target_include_directories (${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:QuellarRoom,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:QuellarRoom,COMPILE_DEFINITIONS>)
    target_link_libraries (${target} PRIVATE QuellarRoom quellar_warnings)
endfunction()
