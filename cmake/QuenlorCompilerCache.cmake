# Every build compiles through ccache where it is installed. The test builds (the end-to-end
# reader, the release stage's releases, a release's Windows program) compile most files with the
# same commands as an earlier build in another folder and take its objects from the cache.
# ccache keys on the compiler's command line, which names the source and build folders: with the
# source folder as its base (paths below it made relative) and the working folder left out of its
# keys, a second clone of the repository in another place hits the same cache entries.
# A launcher given on the command line wins; -DQUENLOR_CCACHE=OFF goes without.
option(QUENLOR_CCACHE "Compile through ccache when it is installed" ON)
if(QUENLOR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QUENLOR_CCACHE_PROGRAM ccache)
  if(QUENLOR_CCACHE_PROGRAM)
    # ccache 4.7 (Debian 12) takes its settings from the environment only.
    set(quenlor_ccache_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
                                ${QUENLOR_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${quenlor_ccache_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${quenlor_ccache_launcher})
  endif()
endif()
