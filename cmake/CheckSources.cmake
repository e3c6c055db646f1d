# Every vendored file is checked against the SHA-256 pinned for it in third_party/SHA256SUMS
# before anything uses it, and the vendored trees may hold no file the list does not: a copy
# changed by accident or on purpose stops the build, naming each file that differs.
#
# Included from the top-level CMakeLists.txt, or run alone:
#   cmake -D QUELLAR_SOURCE_DIR=<checkout> -P cmake/CheckSources.cmake
if (NOT DEFINED QUELLAR_SOURCE_DIR)
    set (QUELLAR_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
endif()
set (sums_file "${QUELLAR_SOURCE_DIR}/third_party/SHA256SUMS")
# The trees copied in whole, where nothing unlisted may sit.
set (vendored_trees third_party/JUCE third_party/clap-juce-extensions)

if (NOT EXISTS "${sums_file}")
    message (FATAL_ERROR "third_party/SHA256SUMS is missing: the vendored sources cannot be checked")
endif()

file (STRINGS "${sums_file}" pinned_lines)
set (listed "")
set (wrong "")
foreach (line IN LISTS pinned_lines)
    if (NOT line MATCHES "^([0-9a-f]+)  (.+)$")
        message (FATAL_ERROR "third_party/SHA256SUMS: a line that is not 'SHA-256  path': ${line}")
    endif()
    set (expected "${CMAKE_MATCH_1}")
    set (path "${CMAKE_MATCH_2}")
    list (APPEND listed "${path}")
    if (NOT EXISTS "${QUELLAR_SOURCE_DIR}/${path}")
        list (APPEND wrong "${path} (missing)")
        continue()
    endif()
    file (SHA256 "${QUELLAR_SOURCE_DIR}/${path}" actual)
    if (NOT actual STREQUAL expected)
        list (APPEND wrong "${path} (its SHA-256 is ${actual}, pinned ${expected})")
    endif()
endforeach()

set (present "")
foreach (tree IN LISTS vendored_trees)
    file (GLOB_RECURSE tree_files LIST_DIRECTORIES false RELATIVE "${QUELLAR_SOURCE_DIR}" "${QUELLAR_SOURCE_DIR}/${tree}/*")
    list (APPEND present ${tree_files})
endforeach()
list (REMOVE_ITEM present ${listed})
foreach (path IN LISTS present)
    list (APPEND wrong "${path} (not in the list)")
endforeach()

if (wrong)
    list (JOIN wrong "\n    " wrong_text)
    message (FATAL_ERROR "The vendored sources differ from the SHA-256 pinned in third_party/SHA256SUMS:\n    ${wrong_text}\n"
                         "Restore them from version control or from the archives third_party/sources.json names; after a "
                         "deliberate update, scripts/pin-vendored-sources writes the list again.")
endif()

if (NOT CMAKE_SCRIPT_MODE_FILE)
    # Checked again whenever one of them changes.
    list (TRANSFORM listed PREPEND "${QUELLAR_SOURCE_DIR}/")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${sums_file}" ${listed})
endif()
