# Joins the site's script parts, in the order given, into one classic script, and fills in the
# speech settings (@QUENLOR_SPEECH_…@). Only the output is rewritten, and only when it changed.
#   cmake -DPARTS=a.js|b.js|… -DOUT=… [-DQUENLOR_SPEECH_…=…] -P join_scripts.cmake
string(REPLACE "|" ";" parts "${PARTS}")
set(joined "")
foreach(part IN LISTS parts)
  if(NOT EXISTS "${part}")
    message(FATAL_ERROR "site script part is missing: ${part}")
  endif()
  file(READ "${part}" text)
  string(APPEND joined "${text}")
endforeach()
string(CONFIGURE "${joined}" joined @ONLY)
file(WRITE "${OUT}.tmp" "${joined}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
