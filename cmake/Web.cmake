# The web build, with emscripten: the engine, the chain and the web page's reverb in one
# WebAssembly module, and the page beside it in QUELLAR_WEB_DIST (dist/web/). JUCE's CMake support
# and its plug-in wrappers stay out: the four modules the chain needs compile here from a copy of
# third_party/JUCE with the fixes of third_party/juce-8.0.9-wasm.patch applied to it.
set (QUELLAR_WEB_DIST "${PROJECT_SOURCE_DIR}/dist/web" CACHE PATH "Where the site is assembled")
option (QUELLAR_WEB_SIMD "Build the module with WebAssembly SIMD (-msimd128)" ON)

set (juce_modules_web "${CMAKE_BINARY_DIR}/juce-wasm/modules")
set (juce_patch "${PROJECT_SOURCE_DIR}/third_party/juce-8.0.9-wasm.patch")
file (SHA256 "${juce_patch}" juce_patch_hash)
set (juce_patched_mark "${CMAKE_BINARY_DIR}/juce-wasm/patched-${juce_patch_hash}")
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${juce_patch}")
if (NOT EXISTS "${juce_patched_mark}")
    file (REMOVE_RECURSE "${CMAKE_BINARY_DIR}/juce-wasm")
    foreach (module juce_core juce_audio_basics juce_audio_formats juce_dsp)
        file (COPY "${PROJECT_SOURCE_DIR}/third_party/JUCE/modules/${module}" DESTINATION "${juce_modules_web}")
    endforeach()
    find_program (PATCH_PROGRAM patch REQUIRED)
    execute_process (COMMAND "${PATCH_PROGRAM}" -p1 --forward --input "${juce_patch}"
                     WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/juce-wasm" RESULT_VARIABLE patch_result OUTPUT_QUIET)
    if (NOT patch_result EQUAL 0)
        message (FATAL_ERROR "${juce_patch} does not apply to third_party/JUCE: is JUCE still 8.0.9?")
    endif()
    file (TOUCH "${juce_patched_mark}")
endif()

if (QUELLAR_WEB_SIMD)
    add_compile_options (-msimd128)
endif()

# JUCE's modules, configured as the plug-in configures them, with the renderer's readers: WAV,
# AIFF and FLAC, FLAC from JUCE's own copy (a browser has no libFLAC).
include ("${CMAKE_CURRENT_LIST_DIR}/JuceDefinitions.cmake")
add_library (quellar_juce_web STATIC
    "${juce_modules_web}/juce_core/juce_core.cpp"
    "${juce_modules_web}/juce_audio_basics/juce_audio_basics.cpp"
    "${juce_modules_web}/juce_audio_formats/juce_audio_formats.cpp"
    "${juce_modules_web}/juce_dsp/juce_dsp.cpp")
target_include_directories (quellar_juce_web SYSTEM PUBLIC "${juce_modules_web}")
target_compile_definitions (quellar_juce_web PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    JUCE_MODULE_AVAILABLE_juce_audio_formats=1
    JUCE_MODULE_AVAILABLE_juce_dsp=1
    JUCE_STANDALONE_APPLICATION=1
    ${quellar_juce_definitions}
    JUCE_USE_FLAC=1
    JUCE_USE_MP3AUDIOFORMAT=0
    $<$<CONFIG:Release>:NDEBUG=1>)
target_compile_options (quellar_juce_web PRIVATE -w)
add_library (juce::juce_dsp ALIAS quellar_juce_web)

add_subdirectory (Source/chain)

# The web page's reverb with the tables it reads and the renderer's file checks and demo phrase.
set (web_sources
    "${PROJECT_SOURCE_DIR}/Source/web/WebApi.cpp"
    "${PROJECT_SOURCE_DIR}/Source/web/WebAudioFile.cpp"
    "${PROJECT_SOURCE_DIR}/Source/web/WebReverb.cpp"
    "${PROJECT_SOURCE_DIR}/Source/web/WebTables.cpp"
    "${PROJECT_SOURCE_DIR}/Source/plugin/ParameterTable.cpp"
    "${PROJECT_SOURCE_DIR}/tools/render/DemoSignal.cpp"
    "${PROJECT_SOURCE_DIR}/tools/render/PcmHeaders.cpp")
set (web_include_directories
    "${PROJECT_SOURCE_DIR}/Source/web" "${PROJECT_SOURCE_DIR}/Source/plugin" "${PROJECT_SOURCE_DIR}/Source/editor"
    "${PROJECT_SOURCE_DIR}/tools/render" "${PROJECT_SOURCE_DIR}/tools/render/shared")

# An ES module the page, its worklet and its worker import; the worklet instantiates the same
# .wasm from a compiled module it is handed, so nothing is fetched there.
set (web_link_options
    -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createQuellar -sENVIRONMENT=web,worker,shell
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sFILESYSTEM=0
    "-sEXPORTED_FUNCTIONS=_malloc,_free"
    "-sEXPORTED_RUNTIME_METHODS=UTF8ToString,cwrap,ccall")

add_executable (quellar_web ${web_sources})
set_target_properties (quellar_web PROPERTIES OUTPUT_NAME quellar SUFFIX ".mjs")
target_include_directories (quellar_web PRIVATE ${web_include_directories})
target_compile_definitions (quellar_web PRIVATE QUELLAR_VERSION="${PROJECT_VERSION}")
target_link_libraries (quellar_web PRIVATE quellar_chain quellar_warnings)
target_link_options (quellar_web PRIVATE ${web_link_options})

# The site: the page's files, the module, the pictures and the font, with the licences, in one
# static folder.
file (GLOB web_page_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/web/page/*")
set (web_resources
    "${PROJECT_SOURCE_DIR}/Resources/FrontPage.png" "${PROJECT_SOURCE_DIR}/Resources/AdvancedPage.png"
    "${PROJECT_SOURCE_DIR}/Resources/FrontPage3x.png" "${PROJECT_SOURCE_DIR}/Resources/AdvancedPage3x.png"
    "${PROJECT_SOURCE_DIR}/Resources/DMSans-Regular.ttf" "${PROJECT_SOURCE_DIR}/Resources/DMSans-OFL.txt")
add_custom_target (quellar_site ALL
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${QUELLAR_WEB_DIST}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${QUELLAR_WEB_DIST}"
    COMMAND "${CMAKE_COMMAND}" -E copy ${web_page_files} ${web_resources} "${QUELLAR_WEB_DIST}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/LICENSE" "${QUELLAR_WEB_DIST}/LICENSE.txt"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE_DIR:quellar_web>/quellar.mjs" "$<TARGET_FILE_DIR:quellar_web>/quellar.wasm"
            "${QUELLAR_WEB_DIST}"
    DEPENDS quellar_web ${web_page_files} ${web_resources} "${PROJECT_SOURCE_DIR}/LICENSE"
    COMMENT "Assembling the site in ${QUELLAR_WEB_DIST}"
    VERBATIM)

# The golden renders and the speed measurement, in a module of their own for the browser tests.
add_executable (quellar_web_golden "${PROJECT_SOURCE_DIR}/tests/web/GoldenWeb.cpp"
    "${PROJECT_SOURCE_DIR}/Source/web/WebReverb.cpp")
set_target_properties (quellar_web_golden PROPERTIES OUTPUT_NAME quellar-golden SUFFIX ".mjs")
target_include_directories (quellar_web_golden PRIVATE ${web_include_directories} "${PROJECT_SOURCE_DIR}/tests/support"
    "${PROJECT_SOURCE_DIR}/bench")
target_link_libraries (quellar_web_golden PRIVATE quellar_chain quellar_warnings)
target_link_options (quellar_web_golden PRIVATE ${web_link_options} -sEXPORT_NAME=createQuellarGolden)
