# The reading site's outside hosts, and the Content-Security-Policy every site answer carries.
# Both the site's build (site/CMakeLists.txt writes the hosts into its pages and scripts) and the
# configuration record (src/config, the policy) read them, so a build that packs a site made
# elsewhere (the end-to-end and Windows builds) is given the same values as that site's build.

set(QUENLOR_SITE_MAKER_URL "https://www.example.com" CACHE STRING
  "The maker's home page (the sidebar's motto link and every page's follow link)")
set(QUENLOR_SITE_NOTES_URL "https://notes.example.org" CACHE STRING
  "The outside notes site (the last menu entries and hymn links of the home page)")
set(QUENLOR_SITE_HYMNS_URL "https://hymns.example.net" CACHE STRING "The outside hymn site (hymn links of the home page)")
set(QUENLOR_SITE_MEDIA_URL "https://media.example.com" CACHE STRING "The outside media host of hymn audio, video and images")

# Read-aloud's speech service, written into js.js when the site's scripts are bundled. The token
# is a build setting only: the repository holds a dummy, never a real token.
set(QUENLOR_SPEECH_PRIMARY "https://speech.example.com/v1/audio/speech" CACHE STRING
  "Read-aloud: the primary speech endpoint")
set(QUENLOR_SPEECH_FALLBACK "https://speech-fallback.example.net/v1/audio/speech" CACHE STRING
  "Read-aloud: the fallback speech endpoint, tried when the primary fails")
set(QUENLOR_SPEECH_TOKEN "000000" CACHE STRING "Read-aloud: the bearer token of both endpoints (six digits)")
foreach(endpoint QUENLOR_SPEECH_PRIMARY QUENLOR_SPEECH_FALLBACK)
  if(NOT ${endpoint} MATCHES "^https?://[^'\"\\ ]+$")
    message(FATAL_ERROR "${endpoint} must be an http(s) address without quotes, blanks or backslashes")
  endif()
endforeach()
if(NOT QUENLOR_SPEECH_TOKEN MATCHES "^[0-9]*$")
  message(FATAL_ERROR "QUENLOR_SPEECH_TOKEN must be decimal digits")
endif()

# The origin (scheme://host[:port]) of an address setting, for the policy.
function(quenlor_origin_of setting out)
  if(NOT ${setting} MATCHES "^(https?://[A-Za-z0-9.-]+(:[0-9]+)?)(/[^;, '\"\\]*)?$")
    message(FATAL_ERROR "${setting} ('${${setting}}') must be an http(s) address of a named host")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
quenlor_origin_of(QUENLOR_SITE_MEDIA_URL media_origin)
quenlor_origin_of(QUENLOR_SPEECH_PRIMARY speech_primary_origin)
quenlor_origin_of(QUENLOR_SPEECH_FALLBACK speech_fallback_origin)

# The bridge's transport: its private scheme on Linux, its http origin on Windows
# (kBridgeScheme in shell/gtk/shell_state.hpp, kBridgeBase in shell/win32/shell_state.hpp).
if(WIN32)
  set(bridge_source "http://quenlor-ipc.localhost")
else()
  set(bridge_source "quenlor-ipc:")
endif()

# What each source is kept for is said in docs/architecture.md ("The site's Content-Security-
# Policy"). The one hash allows exactly the template's onsubmit="_submit()" and nothing else.
set(QUENLOR_SITE_POLICY
  "default-src 'self'"
  "script-src 'self' 'wasm-unsafe-eval' 'unsafe-hashes' 'sha256-rCHDnWZD39i5uuoCQ8DvpQrDdd12Kd3a+0i+l38Fb7E=' 'report-sample'"
  "style-src 'self' 'unsafe-inline'"
  "img-src 'self' data: ${media_origin}"
  "media-src 'self' data: blob: ${media_origin}"
  "connect-src 'self' ${bridge_source} ${speech_primary_origin} ${speech_fallback_origin}"
  "worker-src 'self'"
  "object-src 'none'"
  "frame-src 'none'"
  "frame-ancestors 'none'"
  "base-uri 'none'"
  "form-action 'self'")
list(JOIN QUENLOR_SITE_POLICY "; " QUENLOR_SITE_POLICY)
