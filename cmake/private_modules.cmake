# The library's private modules: parts of the library whose dependencies are costly to load, built
# as modules that the library opens on first use from the "vessa" folder beside its own file.
# They are built into that folder of the build tree and installed into it beside the library.
include(GNUInstallDirs)

# vessa_private_module(NAME SOURCES...): the module NAME.so. It links what it needs itself; it
# uses no symbol of the library's, so it is not linked against it.
function(vessa_private_module name)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
                                                       ${PROJECT_BINARY_DIR}/vessa)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    vessa_warnings(${name})
    vessa_fuzz_coverage(${name})
    # Only what the module calls becomes a needed library (the licence notices follow that list).
    target_link_options(${name} PRIVATE -Wl,--as-needed ${vessa_no_undefined})
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vessa)
    set_property(GLOBAL APPEND PROPERTY VESSA_PRIVATE_MODULES ${name})
endfunction()

# The executables defined in `dir` and below it.
function(vessa_executables_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    set(found)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        vessa_executables_below(${subdir} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The library needs its modules built. A program built from the objects (tests, benchmarks, fuzz
# replays) is the library's module itself, so its folder gets the same "vessa" folder: links to
# the built modules. A program marked VESSA_WITHOUT_PRIVATE_MODULES gets none, to show how the
# library does without them.
function(vessa_place_private_modules)
    get_property(modules GLOBAL PROPERTY VESSA_PRIVATE_MODULES)
    add_dependencies(vessa_engine_sdk ${modules})
    vessa_executables_below(${PROJECT_SOURCE_DIR} programs)
    foreach(program IN LISTS programs)
        get_target_property(links ${program} LINK_LIBRARIES)
        get_target_property(without ${program} VESSA_WITHOUT_PRIVATE_MODULES)
        if(NOT "vessa_objects" IN_LIST links OR without)
            continue()
        endif()
        add_dependencies(${program} ${modules})
        get_target_property(folder ${program} RUNTIME_OUTPUT_DIRECTORY)
        if(NOT folder)
            get_target_property(folder ${program} BINARY_DIR)
        endif()
        file(MAKE_DIRECTORY ${folder}/vessa)
        foreach(module IN LISTS modules)
            file(CREATE_LINK ${PROJECT_BINARY_DIR}/vessa/${module}.so ${folder}/vessa/${module}.so
                 SYMBOLIC)
        endforeach()
    endforeach()
endfunction()
