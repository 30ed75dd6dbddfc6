function(vessa_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${VESSA_WERROR}>:-Werror>)
endfunction()
