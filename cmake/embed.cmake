# vessa_embed(<input file> <qualified accessor> [HEADER <include>]): compiles the file into the
# shared objects, zlib-compressed, behind `const qm::ds::Vector<unsigned char>& accessor()`,
# which inflates it once on first use. The source is generated again only when the input (or
# the generator) changes. HEADER names the header that declares the accessor.
add_executable(embed_blob ${PROJECT_SOURCE_DIR}/tools/embed/embed_blob.cpp)
target_link_libraries(embed_blob PRIVATE ZLIB::ZLIB)
vessa_warnings(embed_blob)

function(vessa_embed input accessor)
    cmake_parse_arguments(PARSE_ARGV 2 embed "" "HEADER" "")
    get_filename_component(input ${input} ABSOLUTE)
    string(REGEX REPLACE "^.*::" "" stem ${accessor})
    set(output ${PROJECT_BINARY_DIR}/embedded/${stem}.cpp)
    add_custom_command(OUTPUT ${output}
                       COMMAND embed_blob ${input} ${output} ${accessor} ${embed_HEADER}
                       DEPENDS ${input} embed_blob
                       COMMENT "Embedding ${input}"
                       VERBATIM)
    # The rule lives with a target of the calling folder; the objects wait for it.
    add_custom_target(embed_${stem} DEPENDS ${output})
    add_dependencies(vessa_objects embed_${stem})
    target_sources(vessa_objects PRIVATE ${output})
    if(VESSA_BUILD_TESTS)
        add_test(NAME Embedded.${stem}.InflatesWithPythonZlibToItsSource
                 COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check_embedded.py ${output} ${input})
    endif()
endfunction()
