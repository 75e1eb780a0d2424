/*
 * Turns an update server's parsed manifest into a RemoteRelease and picks the download for this
 * machine from it. read_release goes through version, notes, date and downloads in that order and
 * stops at the first problem, with a message that usually names the member. Downloads come from a
 * `platforms` object or else from a top-level url and signature, so a release holds one form or
 * the other. choose_platform_entry takes the flat form as it is, or looks up keys from the most
 * specific to the least.
 */
#include "update/release.hpp"

#include "net/url.hpp"
#include "update/rfc3339.hpp"

namespace quenlor::update {
namespace {

using nlohmann::json;

std::string type_name(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::object:
      return "an object";
    case json::value_t::array:
      return "an array";
    case json::value_t::discarded:
      return "nothing";
    // Signed, unsigned and floating-point values are separate types in the library but read the
    // same in a message.
    default:
      return "a number";
  }
}

// A number in `notes` gives "invalid type for `notes`: a number, expected a string or null".
Failure wrong_type(std::string_view member, const json& value, std::string_view expected) {
  return Failure{"invalid type for `" + std::string(member) + "`: " + type_name(value) + ", expected " +
                 std::string(expected)};
}

// A member that must be a string when present; null counts as absent where `null_ok`.
Result<std::optional<std::string>> optional_string(const json& object, std::string_view member, bool null_ok) {
  const auto it = object.find(member);
  // Absence is a success holding an empty optional, so the caller decides whether the member is
  // required. Where null is not allowed it falls through to the type error.
  if (it == object.end() || (null_ok && it->is_null())) return std::optional<std::string>{};
  if (!it->is_string()) return wrong_type(member, *it, null_ok ? "a string or null" : "a string");
  return std::optional<std::string>{it->get<std::string>()};
}

// Parsing serves only as a test: the text is returned as the server wrote it, not in a normalised
// form.
Result<std::string> checked_url(const std::string& text, std::string_view where) {
  auto parsed = net::parse_absolute_url(text);
  if (!parsed.ok()) {
    return Failure{"invalid value for `" + std::string(where) + "`: " + parsed.error().message};
  }
  return text;
}

Result<PlatformEntry> read_entry(const json& value, const std::string& key) {
  const std::string where = "platforms." + key;
  if (!value.is_object()) return wrong_type(where, value, "an object");
  PlatformEntry entry;
  // Each pair holds a pointer into `entry`, so one loop checks and fills both members. With both
  // missing, `url` is the one reported.
  for (const auto& [member, target] : {std::pair{"url", &entry.url}, std::pair{"signature", &entry.signature}}) {
    const auto it = value.find(member);
    if (it == value.end()) return Failure{"missing field `" + std::string(member) + "` in `" + where + "`"};
    if (!it->is_string()) return wrong_type(where + "." + member, *it, "a string");
    *target = it->get<std::string>();
  }
  auto url = checked_url(entry.url, where + ".url");
  if (!url.ok()) return url.error();
  return entry;
}

// `name` is read only when `version` is absent; a `version` of the wrong type is an error, not a
// reason to fall back. `member` remembers which one was found, for the message.
Result<util::SemVer> read_version(const json& manifest) {
  auto it = manifest.find("version");
  const char* member = "version";
  if (it == manifest.end()) {
    it = manifest.find("name");
    member = "name";
  }
  if (it == manifest.end()) return Failure{"missing field `version`"};
  if (!it->is_string()) return wrong_type(member, *it, "a string");
  // The view borrows the manifest's own string. The type test above has to come first, since
  // get_ref throws on a mismatch.
  std::string_view text = it->get_ref<const std::string&>();
  // Release tags are often written "v1.2.3"; only lower-case "v" letters are dropped.
  while (text.starts_with('v'))
    text.remove_prefix(1);
  return util::SemVer::parse(text);
}

}  // namespace

Result<RemoteRelease> read_release(const json& manifest) {
  if (!manifest.is_object()) return Failure{"invalid type: " + type_name(manifest) + ", expected a release object"};
  RemoteRelease release;

  auto version = read_version(manifest);
  if (!version.ok()) return version.error();
  release.version = std::move(version).value();

  auto notes = optional_string(manifest, "notes", true);
  if (!notes.ok()) return notes.error();
  release.notes = std::move(notes).value();

  auto pub_date = optional_string(manifest, "pub_date", true);
  if (!pub_date.ok()) return pub_date.error();
  if (const auto& date = pub_date.value()) {
    if (auto problem = check_rfc3339(*date); !problem.ok())
      return Failure{"invalid value for `pub_date`: " + problem.error().message};
    release.pub_date = *date;
  }

  if (const auto it = manifest.find("platforms"); it != manifest.end()) {
    // The presence of `platforms` alone selects this form: null is a type error, and a top-level
    // `url` or `signature` beside it is not read.
    if (!it->is_object()) return wrong_type("platforms", *it, "an object");
    std::map<std::string, PlatformEntry> platforms;
    for (const auto& [key, value] : it->items()) {
      // Entries for other systems are checked too, so one malformed entry refuses the whole
      // release.
      auto entry = read_entry(value, key);
      if (!entry.ok()) return entry.error();
      platforms.emplace(key, std::move(entry).value());
    }
    release.platforms = std::move(platforms);
    return release;
  }

  auto url = optional_string(manifest, "url", false);
  if (!url.ok()) return url.error();
  if (!url.value()) return Failure{"the `url` field was not set on the updater response"};
  auto signature = optional_string(manifest, "signature", false);
  if (!signature.ok()) return signature.error();
  if (!signature.value()) return Failure{"the `signature` field was not set on the updater response"};
  // The URL's form is tested only after both members are known to be present, so a missing
  // signature is reported before a bad URL.
  auto checked = checked_url(*url.value(), "url");
  if (!checked.ok()) return checked.error();
  release.flat = PlatformEntry{*url.value(), *signature.value()};
  return release;
}

// For "linux", "x86_64" and "deb" the keys are "linux-x86_64-deb", then "linux-x86_64". The order
// is the order of preference, and an unknown kind leaves only the second.
std::vector<std::string> platform_keys(const PlatformIdentity& identity) {
  std::vector<std::string> keys;
  const std::string base = identity.target + "-" + identity.arch;
  if (identity.installer_kind != "unknown") keys.push_back(base + "-" + identity.installer_kind);
  keys.push_back(base);
  return keys;
}

Result<PlatformEntry> choose_platform_entry(const RemoteRelease& release, const PlatformIdentity& identity) {
  // A flat release names no platform, so it is returned whatever the identity is.
  if (release.flat) return *release.flat;
  const auto keys = platform_keys(identity);
  if (release.platforms) {
    for (const auto& key : keys) {
      if (const auto it = release.platforms->find(key); it != release.platforms->end()) return it->second;
    }
  }
  // The message lists the keys in the order tried, as in ["linux-x86_64-deb", "linux-x86_64"];
  // only the first goes without a comma.
  std::string listed;
  for (const auto& key : keys)
    listed += (listed.empty() ? "\"" : ", \"") + key + "\"";
  return Failure{"None of the fallback platforms `[" + listed + "]` were found in the response `platforms` object"};
}

}  // namespace quenlor::update
