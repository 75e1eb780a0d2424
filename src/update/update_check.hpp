#pragma once
// The update check: asks the endpoints in order for a release manifest and decides whether it
// offers a newer release for this platform. Every flow runs its own check; nothing is cached.

#include "net/http_client.hpp"
#include "update/release.hpp"
#include "update/settings.hpp"
#include "util/result.hpp"
#include "util/semver.hpp"

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quenlor::update {

// What a check needs, built from the settings and the running program.
struct CheckParameters {
  UpdaterSettings settings;
  util::SemVer current_version;
  PlatformIdentity identity;
  std::string app_name;
  net::ClientOptions client;  // switches, user agent and (in tests) the extra CA already set
};

// A newer release, with everything the installation steps need.
struct UpdateRecord {
  util::SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string download_url;
  std::string signature;
  nlohmann::json raw_manifest;
  util::SemVer current_version;
  std::string target;
  std::string app_name;
};

// The User-Agent of every request the update service makes for itself.
std::string updater_user_agent(const util::SemVer& current_version);

// Replaces the URL variables ({{current_version}}, {{target}}, {{arch}}, {{bundle_type}}, in
// their percent-encoded forms first, then plain).
std::string substitute_url_variables(std::string url, const CheckParameters& parameters);

// The check's answer when the settings name no endpoint.
inline constexpr std::string_view kNoEndpoints = "Updater does not have any endpoints set.";

// A manifest is a few kilobytes; a body past this ends the check.
inline constexpr std::size_t kManifestLimit = std::size_t(1) << 20;

// Runs the check on `engine`, waiting on the network without holding a thread. Nullopt: no
// newer release. Failure: the texts of the update check.
asio::awaitable<Result<std::optional<UpdateRecord>>> run_update_check(CheckParameters parameters,
                                                                      net::TransferEngine& engine);

}  // namespace quenlor::update
