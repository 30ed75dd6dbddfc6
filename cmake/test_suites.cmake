# Script mode, run after a test program is built: lists the program's test suites and writes
# one CTest entry per suite, which runs the program on that suite alone. A process per suite
# keeps CTest's per-suite report and parallel runs without paying one start-up per test;
# gtest names each failing test in the output.
#
#   cmake -D PROGRAM=<program> -D OUTPUT=<file> -D WORKING_DIRECTORY=<dir>
#         -D ENVIRONMENT=<name=value> -D DISCOVERY_TIMEOUT=<seconds> -P test_suites.cmake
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
set(entries "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.(  #.*)?$")
        set(suite ${CMAKE_MATCH_1})
        if(suite MATCHES "^DISABLED_")
            continue()
        endif()
        string(APPEND entries
               "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
               "set_tests_properties([==[${suite}]==] PROPERTIES"
               " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
               " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
    endif()
endforeach()
if(entries STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} lists no test suites:\n${listing}")
endif()
file(WRITE ${OUTPUT} "${entries}")
