#pragma once
// The release manifest an update server answers with, and the choice of its platform entry.

#include "util/result.hpp"
#include "util/semver.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenlor::update {

struct PlatformEntry {
  std::string url;        // absolute URL of the installer
  std::string signature;  // base64 of the installer's minisign signature file
};

struct RemoteRelease {
  util::SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // checked as RFC 3339, kept as written
  // Keyed form: the "platforms" object; flat form: one entry for every platform.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<PlatformEntry> flat;
};

// Reads a manifest. Failures carry the reader's text (missing or mistyped members, the version
// parser's text, "invalid value for `pub_date`: …", the flat form's "not set" texts).
Result<RemoteRelease> read_release(const nlohmann::json& manifest);

// What identifies this copy of the program to the update server.
struct PlatformIdentity {
  std::string target;          // "linux", "windows"
  std::string arch;            // "x86_64"
  std::string installer_kind;  // "nsis", "msi" or "unknown"
};

// The platform keys tried in order: target-arch-kind (only for a known kind), then target-arch.
std::vector<std::string> platform_keys(const PlatformIdentity& identity);

// The entry for this platform, or the "None of the fallback platforms" failure.
Result<PlatformEntry> choose_platform_entry(const RemoteRelease& release, const PlatformIdentity& identity);

}  // namespace quenlor::update
