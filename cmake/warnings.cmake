function(vessa_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${VESSA_WERROR}>:-Werror>)
    # libstdc++ 12's stable_sort calls its own deprecated get_temporary_buffer, which clang 17
    # and later report at every use despite the header's pragma.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 17)
        target_compile_options(${target} PRIVATE -Wno-deprecated-declarations)
    endif()
endfunction()
