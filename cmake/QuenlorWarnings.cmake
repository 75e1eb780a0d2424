# Warnings (errors in CI) and the sanitizer build, applied to every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
                    -Wunused -Woverloaded-virtual -Wimplicit-fallthrough)
if(QUENLOR_WERROR)
  add_compile_options(-Werror)
endif()
if(QUENLOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUENLOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUENLOR_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  # Every library gets libFuzzer's coverage hooks, so the parsers inside them guide the search;
  # only the targets in fuzz/ link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Source files with coroutines. GCC 12 warns falsely inside coroutine frames (Asio's frame
# allocator pairs its own new and delete; values moved into a frame look uninitialised at -O2).
# Clang 14 cannot emit coroutines built with both libFuzzer's coverage hooks and UBSan ("Cannot
# represent a difference across sections"): in fuzzing builds these files, which hold no parser,
# go without UBSan.
function(quenlor_coroutine_sources)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Wno-mismatched-new-delete -Wno-maybe-uninitialized)
  endif()
  if(QUENLOR_FUZZ)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=undefined)
  endif()
endfunction()
