# What `cmake --install` gives a host: the shared library (with its private modules and colour
# configuration in lib/vessa/), the public headers, the licence notices and a package config, so
# that a host project writes find_package(vessa) and links vessa::vessa_engine_sdk.
include(GNUInstallDirs)

set(vessa_install_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vessa)

# The public headers are the umbrella header and every header of the tree that it includes:
# walking the includes keeps internal headers out and lets no header the public ones need go
# missing. Installed, the tree's `sdk/api/` is `vessa/`, another SDK folder `sdk/<layer>/` is
# `vessa/<layer>/` and `corelib/` is `vessa/corelib/`, so a host includes <vessa/vessa.h> and
# nothing of the source layout shows.
function(vessa_public_headers out)
    set(pending sdk/api/vessa.h)
    set(found)
    while(pending)
        list(POP_FRONT pending header)
        if(header IN_LIST found)
            continue()
        endif()
        list(APPEND found ${header})
        file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^#include \"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
            list(APPEND pending ${included})
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

vessa_public_headers(vessa_headers)
install(CODE "set(vessa_headers \"${vessa_headers}\")
              set(vessa_source_dir \"${PROJECT_SOURCE_DIR}\")
              set(vessa_include_dir \"${CMAKE_INSTALL_INCLUDEDIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_headers.cmake)

# What the installed target carries to a host: the header folder and the language level.
target_include_directories(vessa_engine_sdk
                           INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(vessa_engine_sdk INTERFACE cxx_std_20)

install(TARGETS vessa_engine_sdk EXPORT vessaTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT vessaTargets NAMESPACE vessa:: DESTINATION ${vessa_install_config_dir})
configure_file(${PROJECT_SOURCE_DIR}/cmake/vessaConfig.cmake.in
               ${PROJECT_BINARY_DIR}/vessaConfig.cmake @ONLY)
# find_package(vessa 0.1) takes any 0.1.x; before 1.0 each minor version may change the API.
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vessaConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vessaConfig.cmake ${PROJECT_BINARY_DIR}/vessaConfigVersion.cmake
        DESTINATION ${vessa_install_config_dir})

# The licence notices of what the library and its modules link (also embedded in the library).
install(FILES ${PROJECT_SOURCE_DIR}/sdk/data/third_party_notices.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A host project outside the tree, built against an installation and nothing else, by the
# tree's compiler (a sanitizer's runtime and instrumentation come from one compiler).
if(VESSA_BUILD_TESTS)
    set(vessa_host_flags)
    if(VESSA_SANITIZE)
        set(vessa_host_flags "-fsanitize=address,undefined")
    elseif(VESSA_TSAN)
        set(vessa_host_flags "-fsanitize=thread")
    endif()
    add_test(NAME InstalledSdk.HostBuildsAgainstTheInstalledPackageAlone
             COMMAND ${CMAKE_COMMAND} -E env CXX=${CMAKE_CXX_COMPILER}
                     bash ${PROJECT_SOURCE_DIR}/sdk/testdata/host/run-host-test.sh
                     ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/sdk/testdata/host
                     "${vessa_host_flags}" ${PROJECT_SOURCE_DIR}/scenes/cornell_box.vsa
                     ${PROJECT_SOURCE_DIR}/scenes/furnace.vsa)
    # It configures and compiles a whole host project, much of it on one processor: it starts
    # first (a cost above any other entry's, which a fresh tree has no record of), beside the rest
    # of the suite, instead of alone at the end with the other processors idle. Its limit covers a
    # cold compile of the host on a slow, loaded machine.
    set_tests_properties(InstalledSdk.HostBuildsAgainstTheInstalledPackageAlone PROPERTIES
                         COST 1000 TIMEOUT 900)
endif()
