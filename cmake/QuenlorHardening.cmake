# The hardening Debian gives its own packages (dpkg-buildflags with hardening=+all): a stack
# protector, checked string and memory calls in optimised builds, format strings that cannot be
# outside input, and a read-only relocation table bound at start-up. Every Linux build gets them,
# so a release is the program the tests ran, and its build shares their compiler cache.
# Sanitizer and fuzzing builds go without: ASan checks the same calls more closely, and the
# fortified forms of the C library calls can slip past its checks.
if(NOT WIN32 AND NOT QUENLOR_SANITIZE AND NOT QUENLOR_FUZZ)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
