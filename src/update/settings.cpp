/*
 * Turns the configuration entry into an UpdaterSettings value, or into a Failure at the first
 * member that does not fit. The safety switches are read first because the endpoint check depends
 * on one of them. Members left out keep the struct's defaults, except `pubkey`, which is required,
 * and members with other names are ignored.
 */
#include "update/settings.hpp"

#include "net/url.hpp"

namespace quenlor::update {
namespace {

using nlohmann::json;

Failure settings_error(const std::string& why) { return Failure{"invalid updater settings: " + why}; }

// Takes all or nothing: one item that is not a string fails the whole list, while an empty array
// gives an empty list.
Result<std::vector<std::string>> string_list(const json& value, const std::string& name) {
  if (!value.is_array()) return settings_error("`" + name + "` must be an array of strings");
  std::vector<std::string> items;
  for (const auto& item : value) {
    if (!item.is_string()) return settings_error("`" + name + "` must be an array of strings");
    items.push_back(item.get<std::string>());
  }
  return items;
}

// An absent switch means false, but one that is present must be a real boolean; null, 1 or "true"
// is an error rather than a guess.
Result<bool> flag(const json& entry, const char* name) {
  const auto it = entry.find(name);
  if (it == entry.end()) return false;
  if (!it->is_boolean()) return settings_error(std::string("`") + name + "` must be true or false");
  return it->get<bool>();
}

}  // namespace

Result<UpdaterSettings> read_settings(const json& entry) {
  if (!entry.is_object()) return settings_error("the entry must be an object");
  UpdaterSettings settings;

  // Pairs each member name with the field it fills, so a new switch needs only one more pair.
  for (auto [name, target] : {std::pair{"dangerous_allow_plain_http", &settings.allow_plain_http},
                              std::pair{"dangerous_accept_invalid_certificates", &settings.accept_invalid_certificates},
                              std::pair{"dangerous_accept_invalid_hostnames", &settings.accept_invalid_hostnames}}) {
    auto value = flag(entry, name);
    if (!value.ok()) return value.error();
    *target = value.value();
  }

  const auto endpoints = entry.find("endpoints");
  if (endpoints != entry.end()) {
    auto list = string_list(*endpoints, "endpoints");
    if (!list.ok()) return list.error();
    settings.endpoints = std::move(list).value();
  }
  for (const auto& endpoint : settings.endpoints) {
    auto parsed = net::parse_absolute_url(endpoint);
    if (!parsed.ok()) return settings_error("endpoint: " + parsed.error().message);
    const std::string& scheme = parsed.value().scheme;
    // With the plain HTTP switch on, an "http" endpoint passes as well as "https"; another scheme
    // such as "ftp" is refused either way.
    if (scheme != "https" && !(settings.allow_plain_http && scheme == "http")) {
      return Failure{"The configured updater endpoint must use a secure protocol like `https`."};
    }
  }

  const auto pubkey = entry.find("pubkey");
  // A missing key and one of the wrong type get the same message. The text is not decoded here, so
  // a malformed key passes this point.
  if (pubkey == entry.end() || !pubkey->is_string()) return settings_error("`pubkey` must be a string");
  settings.pubkey = pubkey->get<std::string>();

  // Read on every platform, not just Windows, so a mistake in this part fails the settings on
  // Linux too.
  if (const auto windows = entry.find("windows"); windows != entry.end()) {
    if (!windows->is_object()) return settings_error("`windows` must be an object");
    if (const auto mode = windows->find("install_mode"); mode != windows->end()) {
      const std::string text = mode->is_string() ? mode->get<std::string>() : "";
      if (text == "passive") {
        settings.install_mode = InstallMode::Passive;
      } else if (text == "basic_ui") {
        settings.install_mode = InstallMode::BasicUi;
      } else if (text == "quiet") {
        settings.install_mode = InstallMode::Quiet;
      } else {
        return settings_error("`windows.install_mode` must be \"passive\", \"basic_ui\" or \"quiet\"");
      }
    }
    if (const auto args = windows->find("installer_args"); args != windows->end()) {
      auto list = string_list(*args, "windows.installer_args");
      if (!list.ok()) return list.error();
      settings.installer_args = std::move(list).value();
    }
  }
  return settings;
}

}  // namespace quenlor::update
