# Every build compiles through ccache where it is installed. The test builds (the end-to-end
# reader, the release stage's releases, a release's Windows program) compile most files with the
# same commands as an earlier build in another folder and take its objects from the cache.
# A launcher given on the command line wins; -DQUENLOR_CCACHE=OFF goes without.
option(QUENLOR_CCACHE "Compile through ccache when it is installed" ON)
if(QUENLOR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QUENLOR_CCACHE_PROGRAM ccache)
  if(QUENLOR_CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${QUENLOR_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QUENLOR_CCACHE_PROGRAM})
  endif()
endif()
