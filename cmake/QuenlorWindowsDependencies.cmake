# Libraries of the Windows cross-build. scripts/build-windows-deps cross-builds them from Debian's
# source packages into QUENLOR_WINDOWS_DEPS (static archives); zlib comes from
# libz-mingw-w64-dev. They get the target names the Linux build takes from pkg-config, so the
# rest of the build does not care which side it is on.
if(NOT QUENLOR_WINDOWS_DEPS OR NOT EXISTS ${QUENLOR_WINDOWS_DEPS}/include)
  message(FATAL_ERROR "QUENLOR_WINDOWS_DEPS must name the prefix made by scripts/build-windows-deps")
endif()

# -O2 as the native build: GCC 12 at -O3 reports false -Wrestrict overlaps inside std::string
# (GCC bug 105651), which warnings-as-errors would stop on.
foreach(lang C CXX)
  string(REPLACE "-O3" "-O2" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
endforeach()

# Windows 10 is the oldest system we target (per-monitor DPI awareness v2, UTF-8 code page).
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

# Static archives only, so the programs need no library DLLs beside them (mingw also ships
# import libraries, *.dll.a, which CMake would otherwise prefer).
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

function(quenlor_windows_library target)
  cmake_parse_arguments(ARG "" "" "NAMES;SYSTEM;DEFINES" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(paths)
  foreach(name ${ARG_NAMES})
    find_library(lib_${name} NAMES ${name} REQUIRED NO_CACHE)
    list(APPEND paths ${lib_${name}})
  endforeach()
  target_link_libraries(${target} INTERFACE ${paths} ${ARG_SYSTEM})
  target_include_directories(${target} SYSTEM INTERFACE ${QUENLOR_WINDOWS_DEPS}/include)
  target_compile_definitions(${target} INTERFACE ${ARG_DEFINES})
endfunction()

quenlor_windows_library(PkgConfig::BROTLI NAMES brotlienc brotlidec brotlicommon)
quenlor_windows_library(PkgConfig::SODIUM NAMES sodium DEFINES SODIUM_STATIC)
quenlor_windows_library(PkgConfig::LIBZIP NAMES zip z SYSTEM bcrypt advapi32 DEFINES ZIP_STATIC)
quenlor_windows_library(PkgConfig::CURL NAMES curl
  SYSTEM ws2_32 crypt32 secur32 bcrypt normaliz advapi32 iphlpapi DEFINES CURL_STATICLIB)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${QUENLOR_WINDOWS_DEPS}/include)

add_library(quenlor_asio INTERFACE)
target_include_directories(quenlor_asio SYSTEM INTERFACE ${QUENLOR_WINDOWS_DEPS}/include)
target_compile_definitions(quenlor_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(quenlor_asio INTERFACE Threads::Threads ws2_32 mswsock)

# cpp-httplib in its single-header form, plain HTTP (the Windows side has no OpenSSL).
add_library(quenlor_httplib INTERFACE)
target_include_directories(quenlor_httplib SYSTEM INTERFACE ${QUENLOR_WINDOWS_DEPS}/include)
target_link_libraries(quenlor_httplib INTERFACE Threads::Threads ws2_32 crypt32)

add_library(quenlor_mustache INTERFACE)

# Tests run the Windows programs under Wine, through a wrapper that fixes the prefix and quiets Wine;
# the unit tests through a second one over it, which runs again a program Wine never started.
foreach(wrapper wine-run wine-test-run)
  configure_file(${PROJECT_SOURCE_DIR}/tests/windows/${wrapper}.in ${PROJECT_BINARY_DIR}/${wrapper}
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
                 @ONLY)
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-test-run)
