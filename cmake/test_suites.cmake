# Script mode, run after a test program is built: writes to PROGRAM_OUTPUT one CTest entry, named
# after the program, that runs all its tests in one process, and, given OUTPUT, lists the
# program's test suites and writes there one entry per suite, which runs the program on that suite
# alone. A process per suite keeps CTest's per-suite report and parallel runs without paying one
# start-up per test; gtest names each failing test in the output. A tree of one entry per program
# (VESSA_TEST_ENTRY_PER_PROGRAM) passes no OUTPUT: listing starts every program once more, which
# under the sanitizers cost a cold build several minutes.
#
# A suite entry carries the label "tsan" when the suite's name matches TSAN_SUITES (a regular
# expression) or TSAN_WHOLE is on (every suite of the program): the entries the ThreadSanitizer
# leg runs.
#
#   cmake -D PROGRAM=<program> -D PROGRAM_OUTPUT=<file> [-D OUTPUT=<file>]
#         -D WORKING_DIRECTORY=<dir> -D ENVIRONMENT=<name=value> -D DISCOVERY_TIMEOUT=<seconds>
#         [-D TSAN_SUITES=<regex>] [-D TSAN_WHOLE=ON|OFF] -P test_suites.cmake

# entry(NAME [FILTER]): adds to `entries` a CTest entry NAME that runs the tests FILTER selects;
# without one, every test but those a GTEST_FILTER in the environment leaves out.
function(entry name)
    set(arguments "")
    if(ARGC GREATER 1)
        set(arguments " [==[--gtest_filter=${ARGV1}]==]")
    endif()
    string(APPEND entries
           "add_test([==[${name}]==] [==[${PROGRAM}]==]${arguments})\n"
           "set_tests_properties([==[${name}]==] PROPERTIES"
           " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
           " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
    set(entries "${entries}" PARENT_SCOPE)
endfunction()

# The whole program takes as long as all its suites: the largest (corelib's) ran for 300 s under
# AddressSanitizer on two busy processors, the limit a single suite gets.
set(entries "")
get_filename_component(program_name ${PROGRAM} NAME)
entry(${program_name})
string(APPEND entries "set_tests_properties([==[${program_name}]==] PROPERTIES TIMEOUT 900)\n")
file(WRITE ${PROGRAM_OUTPUT} "${entries}")
if(NOT OUTPUT)
    return()
endif()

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

set(entries "")
foreach(suite IN LISTS suites)
    entry(${suite} "${suite}.*")
    if(TSAN_WHOLE OR (TSAN_SUITES AND suite MATCHES "${TSAN_SUITES}"))
        string(APPEND entries "set_tests_properties([==[${suite}]==] PROPERTIES LABELS tsan)\n")
    endif()
endforeach()
file(WRITE ${OUTPUT} "${entries}")
