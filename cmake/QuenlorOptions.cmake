# Build settings. Everything here is compiled in; the program reads no setting at run time.

option(QUENLOR_WERROR "Treat compiler warnings as errors" ON)
option(QUENLOR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUENLOR_BUILD_TESTS "Build the unit tests" ON)
option(QUENLOR_BUILD_BENCH "Build the benchmarks" ON)
option(QUENLOR_BUILD_APP "Build the desktop reader (needs WebKitGTK)" ON)
option(QUENLOR_BUILD_SITE "Generate the reading site from site/ (otherwise QUENLOR_SITE_DIR is packed as it is)" ON)
option(QUENLOR_FUZZ "Build the parsers' libFuzzer targets in fuzz/ (clang only)" OFF)
option(QUENLOR_AUTOMATION "Allow WebDriver automation of the window (test builds only)" OFF)

set(QUENLOR_UPDATE_ENDPOINTS
  "https://updates.example.com/zelk_windows.json;https://updates-mirror.example.net/zelk_windows.json"
  CACHE STRING "Update manifest endpoints, primary first (;-separated)")
# Public half of a minisign key pair whose secret half was discarded when it was made:
# nothing can be signed for it, so a default build never accepts an update.
set(QUENLOR_UPDATE_PUBKEY "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMjNEOTcxQTM3ODU3QkVFNgpSV1RtdmxkNG8zSFpJMllQT1ZqY1J3eW50SWtvT3hySUJoR1FMN0VSc0FYWW9ZWUVDWUhzSVlxcAo=" CACHE STRING
  "Update-signing public key: base64 of the two-line minisign public-key text")
set(QUENLOR_UPDATE_EXTRA_CA "" CACHE FILEPATH
  "CA file trusted in addition to the system roots by the update client (test builds only)")

set(QUENLOR_VERSION_STRING "${PROJECT_VERSION}" CACHE STRING "The version compiled in (a semantic version)")
# Windows version resources and installer names hold only the version's three numbers.
if(NOT QUENLOR_VERSION_STRING MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)([-+].*)?$")
  message(FATAL_ERROR "QUENLOR_VERSION_STRING '${QUENLOR_VERSION_STRING}' is no semantic version")
endif()
set(QUENLOR_VERSION_NUMBERS "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")

set(QUENLOR_DEB_INSTALLER "" CACHE FILEPATH
  "Program handed a verified Debian package instead of pkexec with apt-get (test builds only)")

set(QUENLOR_SITE_DIR "" CACHE PATH
  "Site folder packed into the executable (empty: the site generated from site/)")
# Quality 10: on the site's pages quality 11 takes 3.7 times as long for streams 4 % smaller
# (about five CPU-minutes more for a fresh build, for some 300 KB).
set(QUENLOR_BROTLI_QUALITY 10 CACHE STRING "Brotli quality of the site store (0-11)")
set(QUENLOR_PACK_CACHE "${CMAKE_BINARY_DIR}/pack-cache" CACHE PATH
  "Cache of compressed streams, so that repacking after an edit compresses only what changed")
