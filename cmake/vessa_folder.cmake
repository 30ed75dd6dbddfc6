# vessa_folder(NAME): adds the folder's sources to the shared object library and builds its
# *_test.cpp files into one test executable, NAME_tests, registered with CTest one entry per
# test suite. The target NAME_all_tests builds every test program of the folder (for a checked
# build of a few folders); vessa_test_programs builds every test program of the tree.
#
# A *_solo_test.cpp file is built into a test executable of its own, NAME_<stem>_tests: for
# tests of process-wide state that changes once per process (the log's start-up flush, switches
# read on first use), so that no other test of the folder can have changed it first.

# The ThreadSanitizer leg runs the suites whose names match VESSA_TSAN_SUITES (a CTest regular
# expression) and every suite of the folders VESSA_TSAN_FOLDERS lists (paths from the source
# root), both given by the script that runs the leg; their CTest entries carry the label "tsan".
# vessa_tsan_programs builds just the test programs that hold such a suite, found from their
# sources at configure time. In that leg's tree a program outside those folders is built from
# just the sources that declare one of those suites: the rest of a large program (all of
# corelib's tests for the log's suites) would be compiled under ThreadSanitizer for nothing.
set(VESSA_TSAN_SUITES "" CACHE STRING "Suites the ThreadSanitizer leg runs (regular expression)")
set(VESSA_TSAN_FOLDERS "" CACHE STRING "Folders whose every suite the ThreadSanitizer leg runs")
if(VESSA_BUILD_TESTS)
    add_custom_target(vessa_tsan_programs)
endif()

# vessa_suites(OUT SOURCE...): the names CTest gives the suites the sources declare; a
# parameterised suite also under its instantiation's "Prefix/Suite" name.
function(vessa_suites out)
    set(names "")
    foreach(source ${ARGN})
        file(READ ${source} text)
        string(REGEX MATCHALL "(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \n]*[A-Za-z0-9_]+"
                              declared "${text}")
        string(REGEX MATCHALL "INSTANTIATE_TEST_SUITE_P\\([ \n]*[A-Za-z0-9_]+,[ \n]*[A-Za-z0-9_]+"
                              instantiated "${text}")
        foreach(match ${declared})
            string(REGEX REPLACE ".*\\([ \n]*" "" name "${match}")
            list(APPEND names ${name})
        endforeach()
        foreach(match ${instantiated})
            string(REGEX REPLACE ".*\\([ \n]*([A-Za-z0-9_]+),[ \n]*" "\\1/" name "${match}")
            list(APPEND names ${name})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES names)
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# Test sources may compile at another optimisation level than the library (an option such as -O1;
# empty: the build type's). A program links the library's objects before its own, so that where
# both hold an inline function the linker keeps the library's copy.
set(VESSA_TEST_OPTIMIZATION "" CACHE STRING "Optimisation option of the test sources")

# The test sources may compile with clang in a g++ tree (VESSA_TEST_COMPILER: a clang++, which
# reads the same options as g++); the programs still link with g++ against the library's objects.
set(VESSA_TEST_COMPILER "" CACHE STRING "clang++ for the test sources (empty: the tree's compiler)")
# vessa_test_compiler(TARGET): TARGET's sources compile with VESSA_TEST_COMPILER, if it is set.
function(vessa_test_compiler target)
    if(VESSA_TEST_COMPILER)
        set(launcher bash ${PROJECT_SOURCE_DIR}/cmake/compile_as.sh ${CMAKE_CXX_COMPILER}
                     ${VESSA_TEST_COMPILER} ${CMAKE_CXX_COMPILER_LAUNCHER})
        set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
    endif()
endfunction()

# A tree may link the test objects another tree compiled from the same sources instead of
# compiling them again (VESSA_SHARED_TEST_OBJECTS: that tree's folder, built first): the sanitizer
# tree links the release tree's, so that its product code stays instrumented while each test source
# compiles once per run. Every tree lists its programs' objects for that (<program>_objects.txt
# beside each). The programs of *_solo_test.cpp files always compile their own: they install
# process-wide allocation hooks that depend on the sanitizer the program is built with.
set(VESSA_SHARED_TEST_OBJECTS "" CACHE PATH "Build tree whose test objects the test programs link")
# A linked object keeps its own code uninstrumented, and with it the header templates it
# instantiates for types of its own: the folders whose tests are mostly such instantiations (the
# containers and texts of corelib, for the tests' element types) compile their tests in every tree.
set(vessa_tests_compiled_in_every_tree corelib)

# Parsing gtest, gmock and the standard headers is about half of a test file's compile time, so
# the test programs share one precompiled header of them, built once per tree by a target of its
# own that has the flags common to every test program (a program's own definitions come after it;
# a definition the header was built with and a program lacks would make g++ refuse it, and the
# refusal is a warning, so an error under VESSA_WERROR). The objects are position-independent
# executables' objects, like the programs'.
if(VESSA_BUILD_TESTS)
    # CMake builds a precompiled header only for a target with a source of its own.
    set(unit ${PROJECT_BINARY_DIR}/vessa_test_pch.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "")
    add_library(vessa_test_pch OBJECT ${unit})
    target_link_libraries(vessa_test_pch PRIVATE vessa_objects GTest::gtest GTest::gmock)
    set_target_properties(vessa_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(vessa_test_pch PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE}
                                                  ${VESSA_TEST_OPTIMIZATION})
    vessa_warnings(vessa_test_pch)
    vessa_test_compiler(vessa_test_pch)
    # A clang tree's precompiled headers instantiate the templates their inline code uses once, in
    # the header, instead of in every object that reads it (CMake passes -fpch-instantiate-templates
    # to clang); a g++ tree whose tests clang compiles asks for it itself: its test objects then take
    # a sixth less processor time (330 to 278 s measured).
    if(VESSA_TEST_COMPILER AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(vessa_test_pch PRIVATE -fpch-instantiate-templates)
    endif()
    target_precompile_headers(vessa_test_pch PRIVATE
        <gtest/gtest.h> <gmock/gmock.h> <algorithm> <atomic> <chrono> <cmath> <cstdint>
        <cstdlib> <cstring> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex>
        <random> <set> <sstream> <string> <thread> <utility> <vector>)
endif()

# Test files in which g++ 12 reports a false -Warray-bounds once it reads the standard library
# from the precompiled header (a std::string temporary joined to a literal by operator+, inlined
# differently then; read as text, the same file compiles clean): they are compiled without it.
set(vessa_tests_without_pch
    corelib/dev_render_id_test.cpp
    corelib/log_test.cpp
    corelib/os/environment_test.cpp
    corelib/string_io_test.cpp
    sdk/svg/svg_icon_set_test.cpp)

# Test files that would not compile in a batch with others of their program (a helper of the
# same internal name as another file's, or a name found differently once another file's headers
# are read): compiled on their own.
set(vessa_tests_alone
    core/engine/live_light_assignment_test.cpp
    core/engine/live_light_groups_test.cpp
    core/engine/transform_refresh_test.cpp
    core/geometry/surface_hit_test.cpp
    core/sdk_engine/render_copy_test.cpp
    core/shapes/shape_lights_test.cpp
    corelib/file_test.cpp
    corelib/hash_map_test.cpp
    corelib/string_parse_test.cpp
    corelib/string_unicode_test.cpp
    nodes/framework/file_texture_records_test.cpp
    nodes/framework/reference_file_stamp_test.cpp
    nodes/materials/material_graphs_test.cpp
    nodes/materials/pbr_material_test.cpp
    nodes/materials/principled_material_test.cpp
    nodes/materials/quick_material_test.cpp
    nodes/materials/uber_material_test.cpp
    nodes/matrix_scale_test.cpp
    nodes/xform_math_test.cpp
    sdk/colour/color_transfer_test.cpp
    sdk/defs/vnf_ranges_test.cpp
    sdk/files/scene_formats_test.cpp
    sdk/files/vsa_lexer_test.cpp
    sdk/model/hierarchy_test.cpp
    sdk/solar/sun_position_test.cpp)

# Library files that would not compile in a batch with others of their folder (an internal name
# that another file of the folder defines too, or a name found differently once a neighbour's
# headers are read): compiled on their own.
set(vessa_library_alone
    sdk/handles/pbr_apply.cpp
    sdk/handles/pbr_archive.cpp
    sdk/handles/pbr_normal_variants.cpp
    sdk/handles/scene_scopes.cpp
    sdk/model/node.cpp
    sdk/prepare/tangent_space.cpp
    sdk/scene/pbr_texture_network.cpp
    sdk/scene/scene_convert.cpp
    sdk/scene/scene_libs.cpp)

# Library files in which g++ 12 reports a false -Wstringop-overflow once it reads the standard
# library from the library's precompiled header (a string resized to a size it cannot prove
# positive, inlined differently then): compiled alone, without it.
set(vessa_library_without_pch
    sdk/files/vsa_writer.cpp)

# vessa_library_batches(FOLDER SOURCE...): puts the folder's library sources, in their order, into
# batches of VESSA_UNITY_LIBRARY_BATCH_SIZE, leaving out those compiled alone (with or without
# the precompiled header).
function(vessa_library_batches folder)
    set(index 0)
    foreach(source ${ARGN})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
        if(relative IN_LIST vessa_library_without_pch)
            set_source_files_properties(${source} TARGET_DIRECTORY vessa_objects
                                        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            continue()
        endif()
        if(NOT VESSA_UNITY_LIBRARY OR relative IN_LIST vessa_library_alone)
            continue()
        endif()
        math(EXPR batch "${index} / ${VESSA_UNITY_LIBRARY_BATCH_SIZE}")
        # The property belongs to the folder of the target that compiles the source.
        set_source_files_properties(${source} TARGET_DIRECTORY vessa_objects
                                    PROPERTIES UNITY_GROUP ${folder}_${batch})
        math(EXPR index "${index} + 1")
    endforeach()
endfunction()

# vessa_tsan_sources(OUT SOURCE...): the sources that declare a suite the ThreadSanitizer leg runs.
function(vessa_tsan_sources out)
    set(found)
    foreach(source ${ARGN})
        vessa_suites(declared_suites ${source})
        foreach(suite ${declared_suites})
            if(suite MATCHES "${VESSA_TSAN_SUITES}")
                list(APPEND found ${source})
                break()
            endif()
        endforeach()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# vessa_test_program(TARGET [SOLO] SOURCE...): the test program TARGET; a SOLO program compiles
# its sources in every tree.
function(vessa_test_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "SOLO" "" "")
    set(sources ${arg_UNPARSED_ARGUMENTS})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH built_folder ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    set(shared_objects)
    if(VESSA_SHARED_TEST_OBJECTS AND NOT arg_SOLO
       AND NOT folder IN_LIST vessa_tests_compiled_in_every_tree)
        set(listing ${VESSA_SHARED_TEST_OBJECTS}/${built_folder}/${target}_objects.txt)
        if(NOT EXISTS ${listing})
            message(FATAL_ERROR "${listing} not found: VESSA_SHARED_TEST_OBJECTS must name a "
                                "configured tree of the same sources")
        endif()
        file(STRINGS ${listing} shared_objects)
        # A program that gains or loses a source there changes the links here.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${listing})
    endif()
    set(tsan_whole OFF)
    if(folder IN_LIST VESSA_TSAN_FOLDERS)
        set(tsan_whole ON)
        set(tsan_sources ${sources})
    elseif(VESSA_TSAN_SUITES)
        vessa_tsan_sources(tsan_sources ${sources})
        if(tsan_sources)
            set(sources ${tsan_sources})
        endif()
    endif()
    if(shared_objects)
        # The other tree builds them; this one links them as link items, which come after the
        # library's objects, so that the library's copy of an inline function both hold is kept.
        add_executable(${target})
        target_link_libraries(${target} PRIVATE ${shared_objects})
        set_target_properties(${target} PROPERTIES VESSA_SHARED_OBJECTS ON)
        set(sources)
    else()
        add_executable(${target} ${sources})
    endif()
    if(NOT arg_SOLO)
        file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_objects.txt
             CONTENT "$<JOIN:$<TARGET_OBJECTS:${target}>,\n>\n")
    endif()
    target_link_libraries(${target} PRIVATE vessa_objects vessa_defs_image GTest::gtest
                                            GTest::gmock GTest::gtest_main)
    vessa_warnings(${target})
    vessa_fast_link(${target})
    vessa_test_compiler(${target})
    target_compile_options(${target} PRIVATE ${VESSA_TEST_OPTIMIZATION})
    if(NOT shared_objects)
        target_precompile_headers(${target} REUSE_FROM vessa_test_pch)
    endif()
    if(VESSA_UNITY_TESTS)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                              UNITY_BUILD_BATCH_SIZE ${VESSA_UNITY_BATCH_SIZE})
    endif()
    foreach(source ${sources})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
        if(relative IN_LIST vessa_tests_without_pch)
            # A batch would read the header for them too.
            set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
                                        SKIP_UNITY_BUILD_INCLUSION ON)
        elseif(relative IN_LIST vessa_tests_alone)
            set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY VESSA_TEST_PROGRAMS ${target})
    add_dependencies(vessa_test_programs ${target})
    if(tsan_sources)
        add_dependencies(vessa_tsan_programs ${target})
    endif()
    # One CTest entry per test suite, listed from the program once it is built, or one entry per
    # program (VESSA_TEST_ENTRY_PER_PROGRAM), which needs no listing; a program not built (a leg
    # that builds a few) shows as one failing entry. Turning the option over relinks the programs
    # (their post-build step changes), which lists their suites when they are needed.
    set(whole ${CMAKE_CURRENT_BINARY_DIR}/${target}_whole.cmake)
    set(entries ${whole})
    set(suites)
    set(suite_listing)
    if(NOT VESSA_TEST_ENTRY_PER_PROGRAM)
        set(suites ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
        set(entries ${suites})
        set(suite_listing -D OUTPUT=${suites})
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}>
                               -D PROGRAM_OUTPUT=${whole} ${suite_listing}
                               -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
                               -D ENVIRONMENT=VESSA_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}
                               -D DISCOVERY_TIMEOUT=60
                               -D TSAN_SUITES=${VESSA_TSAN_SUITES} -D TSAN_WHOLE=${tsan_whole}
                               -P ${PROJECT_SOURCE_DIR}/cmake/test_suites.cmake
                       BYPRODUCTS ${whole} ${suites}
                       VERBATIM)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
    file(WRITE ${include_file}
         "if(EXISTS [==[${entries}]==])\n"
         "    include([==[${entries}]==])\n"
         "else()\n"
         "    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# vessa_test_built_files(PROGRAM MACRO TARGET [MACRO TARGET]...): the test program PROGRAM finds
# the file each TARGET builds through MACRO, a C string found at run time beside the program
# (corelib/testing/built_file_test_support.h). The objects hold the file's place relative to the
# program, the same in every tree, not one tree's path, so another tree may link them.
function(vessa_test_built_files program)
    set(pairs ${ARGN})
    while(pairs)
        list(POP_FRONT pairs macro target)
        target_compile_definitions(${program} PRIVATE
            "${macro}=qm::testing::builtFile(\"$<PATH:RELATIVE_PATH,$<TARGET_FILE:${target}>,$<TARGET_FILE_DIR:${program}>>\")")
    endwhile()
endfunction()

# vessa_check_exported(NAME SYMBOL...): a test NAME that fails unless the shared library exports
# every SYMBOL by its plain C name (hosts and node libraries look these up with dlsym).
function(vessa_check_exported name)
    if(NOT VESSA_BUILD_TESTS)
        return()
    endif()
    add_test(NAME ${name}
             COMMAND bash -c [=[symbols=$(nm -D --defined-only "$1" | awk '$2 == "T" {print $3}')
                                status=0
                                for wanted in "${@:2}"; do
                                    grep -qx -- "$wanted" <<<"$symbols" || { echo "not exported: $wanted"; status=1; }
                                done
                                exit $status]=]
                     check $<TARGET_FILE:vessa_engine_sdk> ${ARGN})
endfunction()

function(vessa_folder name)
    file(GLOB sources CONFIGURE_DEPENDS *.cpp os/*.cpp)
    file(GLOB tests CONFIGURE_DEPENDS *_test.cpp os/*_test.cpp)
    file(GLOB solo_tests CONFIGURE_DEPENDS *_solo_test.cpp os/*_solo_test.cpp)
    list(REMOVE_ITEM sources ${tests})
    if(solo_tests)
        list(REMOVE_ITEM tests ${solo_tests})
    endif()
    target_sources(vessa_objects PRIVATE ${sources})
    vessa_library_batches(${name} ${sources})
    # Programs built from the objects are the library's module themselves, so their folder gets
    # the layout the library finds beside its own file.
    configure_file(${vessa_ocio_config} ${CMAKE_CURRENT_BINARY_DIR}/vessa/ocio/config.ocio COPYONLY)
    if(NOT VESSA_BUILD_TESTS)
        return()
    endif()
    add_custom_target(${name}_all_tests)
    if(tests)
        vessa_test_program(${name}_tests ${tests})
        add_dependencies(${name}_all_tests ${name}_tests)
    endif()
    foreach(solo ${solo_tests})
        get_filename_component(stem ${solo} NAME_WE)
        string(REGEX REPLACE "_solo_test$" "" stem ${stem})
        vessa_test_program(${name}_${stem}_tests SOLO ${solo})
        add_dependencies(${name}_all_tests ${name}_${stem}_tests)
    endforeach()
endfunction()

# vessa_per_kernel_isa(TARGET FILTER): the test program TARGET, which traces rays, also runs once
# per instruction set of the ray-tracing kernel, the tests the gtest filter FILTER selects (the
# program's default entries run the processor's best set). An entry whose set the processor
# lacks is skipped. The sanitizer trees leave these runs out: the kernel is not instrumented, and
# the callbacks it calls run under them in the default entries.
set(vessa_kernel_isas sse4.2 avx avx2 avx512)
function(vessa_per_kernel_isa target filter)
    if(NOT TARGET ${target} OR VESSA_SANITIZE OR VESSA_TSAN)
        return()
    endif()
    get_target_property(shared ${target} VESSA_SHARED_OBJECTS)
    if(NOT shared)
        target_sources(${target} PRIVATE
                       ${PROJECT_SOURCE_DIR}/core/testing/kernel_isa_environment.cpp)
    endif()
    foreach(isa ${vessa_kernel_isas})
        set(name "${target}[isa=${isa}]")
        add_test(NAME ${name} COMMAND ${target} --gtest_filter=${filter})
        set_tests_properties(${name} PROPERTIES
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
            ENVIRONMENT "VESSA_TEST_KERNEL_ISA=${isa};VESSA_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
            SKIP_REGULAR_EXPRESSION "does not offer the kernel instruction set")
    endforeach()
endfunction()
