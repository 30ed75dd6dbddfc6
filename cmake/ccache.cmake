# ccache with paths made relative to the source root, so that a fresh clone in another folder
# hits the same cache entries. The test programs' precompiled header is cached and used through
# the cache only when ccache may ignore the macro definitions it cannot see inside it and the
# time macros (which nothing here uses); the inode cache spares re-hashing that large header for
# every object that includes it. In depend mode a miss hashes the headers the compiler lists as it
# compiles instead of running the preprocessor first: with that extra pass a cold build of the
# tsan tree took a tenth more processor time, and a warm build hits every object either way.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_INODECACHE=true CCACHE_DEPEND=true
        ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
