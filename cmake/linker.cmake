# Every test program and fuzz program links the whole library's objects (about a hundred programs in
# a leg), so their links are a large share of a cold build: lld does each in well under half the
# processor time of the default linker. The shared library, its modules and the benchmarks'
# programs keep the default linker, so what is installed and what is measured does not change.
find_program(VESSA_LLD ld.lld)
if(VESSA_LLD)
    message(STATUS "Test programs and fuzz programs link with ${VESSA_LLD}")
else()
    message(STATUS "ld.lld not found: test programs and fuzz programs link with the default linker")
endif()

# These programs are also linked at a fixed address (-no-pie): the linker then resolves their own
# addresses, which a position-independent program leaves to the loader at every start, one record
# each (2.5 million in an ASan test program, a third of its start-up). Each program starts once
# per test suite it holds, about six hundred times a leg, and its file is a third smaller.
#
# vessa_fast_link(TARGET): links the program TARGET at a fixed address, with lld when it is there.
function(vessa_fast_link target)
    target_link_options(${target} PRIVATE -no-pie)
    if(VESSA_LLD)
        target_link_options(${target} PRIVATE -fuse-ld=lld)
    endif()
endfunction()
