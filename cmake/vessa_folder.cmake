# vessa_folder(NAME): adds the folder's sources to the shared object library and builds its
# *_test.cpp files into one test executable, NAME_tests, registered with CTest.
function(vessa_folder name)
    file(GLOB sources CONFIGURE_DEPENDS *.cpp os/*.cpp)
    file(GLOB tests CONFIGURE_DEPENDS *_test.cpp os/*_test.cpp)
    list(REMOVE_ITEM sources ${tests})
    target_sources(vessa_objects PRIVATE ${sources})
    if(VESSA_BUILD_TESTS AND tests)
        add_executable(${name}_tests ${tests})
        target_link_libraries(${name}_tests PRIVATE vessa_objects GTest::gtest GTest::gmock
                                                    GTest::gtest_main)
        vessa_warnings(${name}_tests)
        gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
                             PROPERTIES ENVIRONMENT "VESSA_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    endif()
endfunction()
