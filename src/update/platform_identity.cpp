/*
 * Fixes the system and processor names at compile time, so an i386 build reports "i686" even on a
 * 64-bit machine, and a system that is neither Windows nor Apple's counts as "linux".
 */
#include "update/platform_identity.hpp"

#include "update/installer_kind.hpp"

namespace quenlor::update {
namespace {

std::string build_target() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#else
  return "linux";
#endif
}

std::string build_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "i686";
#else
  return "unknown";
#endif
}

}  // namespace

PlatformIdentity running_identity() { return PlatformIdentity{build_target(), build_arch(), running_installer_kind()}; }

}  // namespace quenlor::update
