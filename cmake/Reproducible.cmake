# What makes two builds of one checkout byte-identical wherever, whenever and by whom they run.
#
# No path of the build machine reaches a binary: __FILE__ (in JUCE's and the SDKs' code) names
# sources from the checkout as ./<path> and generated ones as build/<path>. The build folder's map
# comes last, so that it wins for a build folder inside the checkout.
add_compile_options (
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")

# No clock reaches a binary either: __DATE__ and __TIME__ (JUCE's Time::getCompilationDate) are the
# release's, from the newest entry of the Debian changelog, the date the packages' files carry too.
file (STRINGS "${PROJECT_SOURCE_DIR}/packaging/debian/changelog" release_trailer
      REGEX "^ -- .*  [A-Z][a-z][a-z], [0-9][0-9] [A-Z][a-z][a-z] [0-9][0-9][0-9][0-9] [0-9:]+ " LIMIT_COUNT 1)
if (NOT release_trailer MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]:[0-9][0-9]:[0-9][0-9]) ")
    message (FATAL_ERROR "packaging/debian/changelog: no entry ends with a dated ' -- ' line")
endif()
# __DATE__ pads a one-digit day with a space: "Dec  4 2026".
string (REGEX REPLACE "^0" " " release_day "${CMAKE_MATCH_1}")
set (QUELLAR_RELEASE_DATE "${CMAKE_MATCH_2} ${release_day} ${CMAKE_MATCH_3}")
set (QUELLAR_RELEASE_TIME "${CMAKE_MATCH_4}")
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/packaging/debian/changelog")
add_compile_options (-Wno-builtin-macro-redefined)
add_compile_definitions ("__DATE__=\"${QUELLAR_RELEASE_DATE}\"" "__TIME__=\"${QUELLAR_RELEASE_TIME}\"")
