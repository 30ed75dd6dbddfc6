# vessa_embed(<input files> <qualified accessor> [HEADER <include>] [ZLIB] [SIZE] [DIGEST] [RAW]
# [TARGET <target>]): compiles the file, or the files of a list one after the other, into the
# shared objects (or into the object library TARGET) as one zlib-compressed
# blob behind `const qm::ds::Vector<unsigned char>& accessor()`, which inflates it once on first
# use. A list of more than one file also gets `std::span<const qm::EmbeddedFile> accessorFiles()`,
# naming each file and its place in the blob. The source is generated again only when an input
# (or the generator) changes. HEADER names the header that declares the accessors. ZLIB marks one
# input that is already a zlib stream (a generated table kept compressed): it is embedded as it is.
# SIZE adds `qm::uint64 accessorSize()`, the inflated size, known without inflating; DIGEST adds
# `qm::uint32 accessorDigest()`, the inflated bytes' CRC-32, known likewise. RAW stores the bytes
# uncompressed, for a blob every process reads whose inflation would cost more than its room.
add_executable(embed_blob ${PROJECT_SOURCE_DIR}/tools/embed/embed_blob.cpp)
target_link_libraries(embed_blob PRIVATE ZLIB::ZLIB)
vessa_warnings(embed_blob)

function(vessa_embed inputs accessor)
    cmake_parse_arguments(PARSE_ARGV 2 embed "ZLIB;SIZE;DIGEST;RAW" "HEADER;TARGET" "")
    set(absolute "")
    set(relative "")
    foreach(input IN LISTS inputs)
        get_filename_component(input ${input} ABSOLUTE)
        list(APPEND absolute ${input})
        # Named in the generated source relative to the source root, so that clones in other
        # folders generate the same source and share compiler-cache entries.
        file(RELATIVE_PATH input ${PROJECT_SOURCE_DIR} ${input})
        list(APPEND relative ${input})
    endforeach()
    set(include_options "")
    if(embed_HEADER)
        set(include_options --include ${embed_HEADER})
    endif()
    set(check_options "")
    if(embed_ZLIB)
        list(APPEND include_options --zlib)
        set(check_options --zlib)
    endif()
    if(embed_SIZE)
        list(APPEND include_options --size)
    endif()
    if(embed_DIGEST)
        list(APPEND include_options --digest)
    endif()
    if(embed_RAW)
        list(APPEND include_options --raw)
        set(check_options --raw)
    endif()
    set(target vessa_objects)
    if(embed_TARGET)
        set(target ${embed_TARGET})
    endif()
    string(REGEX REPLACE "^.*::" "" stem ${accessor})
    set(output ${PROJECT_BINARY_DIR}/embedded/${stem}.cpp)
    add_custom_command(OUTPUT ${output}
                       COMMAND embed_blob ${output} ${accessor} ${include_options} ${relative}
                       WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       DEPENDS ${absolute} embed_blob
                       COMMENT "Embedding ${stem}"
                       VERBATIM)
    # The rule lives with a target of the calling folder; the objects wait for it.
    add_custom_target(embed_${stem} DEPENDS ${output})
    add_dependencies(${target} embed_${stem})
    target_sources(${target} PRIVATE ${output})
    if(VESSA_BUILD_TESTS)
        add_test(NAME Embedded.${stem}.InflatesWithPythonZlibToItsSource
                 COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/check_embedded.py ${check_options}
                         ${output} ${absolute})
    endif()
endfunction()
