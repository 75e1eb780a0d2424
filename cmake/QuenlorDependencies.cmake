# Third-party libraries, all from the system (installed by scripts/setup).
find_package(Threads REQUIRED)
if(WIN32)
  # The Windows cross-build: libraries from scripts/build-windows-deps, same target names.
  include(QuenlorWindowsDependencies)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
if(QUENLOR_BUILD_APP)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 gtk+-unix-print-3.0)
endif()

# Header-only libraries.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(quenlor_asio INTERFACE)
target_include_directories(quenlor_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(quenlor_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Asio looks for clang's coroutines only in <experimental/coroutine>, which libstdc++ lacks;
  # clang 14 compiles libstdc++'s <coroutine>, so the clang builds (fuzzing, TSan) say so.
  target_compile_definitions(quenlor_asio INTERFACE ASIO_HAS_CO_AWAIT=1 ASIO_HAS_STD_COROUTINE=1)
endif()
target_link_libraries(quenlor_asio INTERFACE Threads::Threads)

# cpp-httplib as Debian builds it: a shared library with TLS, gzip and Brotli support.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(quenlor_httplib INTERFACE)
target_link_libraries(quenlor_httplib INTERFACE PkgConfig::HTTPLIB PkgConfig::OPENSSL Threads::Threads)

find_path(MUSTACHE_INCLUDE_DIR NAMES kainjow/mustache.hpp mustache.hpp)
add_library(quenlor_mustache INTERFACE)
if(MUSTACHE_INCLUDE_DIR)
  target_include_directories(quenlor_mustache SYSTEM INTERFACE ${MUSTACHE_INCLUDE_DIR})
endif()
