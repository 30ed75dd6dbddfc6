# Run by `cmake --install`: copies the public headers into include/vessa/, their include lines
# rewritten from the source layout to the installed one.
foreach(header IN LISTS vessa_headers)
    string(REGEX REPLACE "^sdk/(api/)?" "" installed ${header})
    file(READ ${vessa_source_dir}/${header} text)
    string(REGEX REPLACE "#include \"sdk/(api/)?" "#include \"vessa/" text "${text}")
    string(REGEX REPLACE "#include \"corelib/" "#include \"vessa/corelib/" text "${text}")
    set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${vessa_include_dir}/vessa/${installed}")
    message(STATUS "Installing: ${destination}")
    file(WRITE ${destination} "${text}")
endforeach()
