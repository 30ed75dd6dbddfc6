# Script mode, run after a test program is built: lists the program's test suites and writes
# one CTest entry per suite to OUTPUT, which runs the program on that suite alone. A process per
# suite keeps CTest's per-suite report and parallel runs without paying one start-up per test;
# gtest names each failing test in the output. It also writes to PROGRAM_OUTPUT one entry, named
# after the program, that runs all of them in one process; the tree's configuration picks one of
# the two files (VESSA_TEST_ENTRY_PER_PROGRAM).
#
#   cmake -D PROGRAM=<program> -D OUTPUT=<file> -D PROGRAM_OUTPUT=<file>
#         -D WORKING_DIRECTORY=<dir> -D ENVIRONMENT=<name=value> -D DISCOVERY_TIMEOUT=<seconds>
#         -P test_suites.cmake
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                WORKING_DIRECTORY ${WORKING_DIRECTORY}
                TIMEOUT ${DISCOVERY_TIMEOUT}
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}")
endif()

# A suite line starts in the first column and ends with "." (typed suites add a comment);
# test lines are indented.
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.(  #.*)?$")
        set(suite ${CMAKE_MATCH_1})
        if(NOT suite MATCHES "^DISABLED_")
            list(APPEND suites ${suite})
        endif()
    endif()
endforeach()
if(suites STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} lists no test suites:\n${listing}")
endif()

# entry(NAME FILTER): adds to `entries` a CTest entry NAME that runs the tests FILTER selects.
function(entry name filter)
    string(APPEND entries
           "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
           "set_tests_properties([==[${name}]==] PROPERTIES"
           " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
           " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
    set(entries "${entries}" PARENT_SCOPE)
endfunction()

set(entries "")
foreach(suite IN LISTS suites)
    entry(${suite} "${suite}.*")
endforeach()
file(WRITE ${OUTPUT} "${entries}")

# The whole program takes as long as all its suites: the largest (corelib's) ran for 300 s under
# AddressSanitizer on two busy processors, the limit a single suite gets.
set(entries "")
get_filename_component(program_name ${PROGRAM} NAME)
entry(${program_name} "*")
string(APPEND entries "set_tests_properties([==[${program_name}]==] PROPERTIES TIMEOUT 900)\n")
file(WRITE ${PROGRAM_OUTPUT} "${entries}")
