# The check on a copy of the manual whose tables each lost their last row must fail; --update on
# that copy must then give back the manual as it is, byte for byte: the tables mended, the text
# around them untouched. A copy whose list under the Front picture misnames the first callout
# must fail the check too.
#   cmake -DTOOL=quellar_manual -DMANUAL=docs/MANUAL.md -DSCRATCH=folder -P StaleManual.cmake
file (READ "${MANUAL}" original)
set (stale "${original}")
foreach (table parameters rooms)
    set (end "<!-- quellar_manual ${table}: end -->")
    string (REGEX REPLACE "\n[^\n]*\n\n${end}" "\n\n${end}" shortened "${stale}")
    if (shortened STREQUAL stale)
        message (FATAL_ERROR "${MANUAL}: no row before ${end}")
    endif()
    set (stale "${shortened}")
endforeach()

file (MAKE_DIRECTORY "${SCRATCH}")
set (copy "${SCRATCH}/MANUAL.md")
file (WRITE "${copy}" "${stale}")

execute_process (COMMAND "${TOOL}" --check "${copy}" RESULT_VARIABLE checked ERROR_VARIABLE said)
if (checked EQUAL 0)
    message (FATAL_ERROR "the check passed a manual whose tables lack a row")
endif()
foreach (table parameters rooms)
    if (NOT said MATCHES "the ${table} table is out of date")
        message (FATAL_ERROR "the check did not name the ${table} table:\n${said}")
    endif()
endforeach()

execute_process (COMMAND "${TOOL}" --no-pictures --update "${copy}" RESULT_VARIABLE updated)
file (READ "${copy}" mended)
if (NOT updated EQUAL 0 OR NOT mended STREQUAL original)
    message (FATAL_ERROR "--update did not give back the manual (exit ${updated}); compare ${copy} with ${MANUAL}")
endif()

string (REGEX REPLACE "\n1\\. \\*\\*[^*]+\\*\\*" "\n1. **Something else**" misnamed "${original}")
if (misnamed STREQUAL original)
    message (FATAL_ERROR "${MANUAL}: no numbered list")
endif()
file (WRITE "${copy}" "${misnamed}")
execute_process (COMMAND "${TOOL}" --check "${copy}" RESULT_VARIABLE checked ERROR_VARIABLE said)
if (checked EQUAL 0 OR NOT said MATCHES "the list under front.png says \"1. Something else\"")
    message (FATAL_ERROR "the check passed a list that misnames a callout:\n${said}")
endif()
