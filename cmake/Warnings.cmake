# The warnings the project's own code builds with, as errors: JUCE's recommended set for the
# compiler plus shadowing and sign conversions. JUCE's and GoogleTest's headers come in as system
# headers, and JUCE's module sources are compiled quietly, so only our own files are judged.
add_library (quellar_warnings INTERFACE)

# Our code is all C++; JUCE 8 also compiles a few C files of its own, which these flags must not meet.
if (CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set (warnings
        -Wall -Wshadow-all -Wshorten-64-to-32 -Wstrict-aliasing -Wuninitialized -Wunused-parameter
        -Wconversion -Wsign-compare -Wint-conversion -Wconditional-uninitialized -Wconstant-conversion
        -Wsign-conversion -Wbool-conversion -Wextra-semi -Wunreachable-code -Wcast-align
        -Wshift-sign-overflow -Wmissing-prototypes -Wno-ignored-qualifiers -Wswitch-enum -Wpedantic
        -Wdeprecated -Wzero-as-null-pointer-constant -Wunused-private-field -Woverloaded-virtual
        -Wreorder -Winconsistent-missing-destructor-override -Wshadow -Werror)
elseif (CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set (warnings
        -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized -Wunused-parameter -Wsign-compare
        -Wsign-conversion -Wunreachable-code -Wcast-align -Wno-implicit-fallthrough
        -Wno-maybe-uninitialized -Wno-ignored-qualifiers -Wswitch-enum -Wredundant-decls
        -Wno-strict-overflow -Wshadow -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant
        -Werror)
endif()
target_compile_options (quellar_warnings INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:${warnings}>")

# JUCE's module sources (juce_core.cpp and the like) are the framework's, not ours: compiled with
# no warnings in whichever target builds them. Their headers reach our files as system headers.
function (quellar_quiet_juce_sources target)
    file (GLOB module_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.c" "${JUCE_MODULES_DIR}/*/*.mm")
    set_source_files_properties (${module_sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "-w")
    target_include_directories (${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
endfunction()
