#pragma once
// The update service's settings: the "updater" entry of the configuration record.

#include "util/result.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quenlor::update {

enum class InstallMode { BasicUi, Quiet, Passive };

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // primary first
  std::string pubkey;                  // base64 of a minisign public-key file
  InstallMode install_mode = InstallMode::Passive;
  std::vector<std::string> installer_args;
  // Safety switches; off unless the entry turns them on.
  bool allow_plain_http = false;
  bool accept_invalid_certificates = false;
  bool accept_invalid_hostnames = false;
};

// Reads and checks the entry: {"endpoints": [...], "pubkey": "...", optionally
// "windows": {"install_mode": "passive"|"basic_ui"|"quiet", "installer_args": [...]} and the
// switches "dangerous_allow_plain_http", "dangerous_accept_invalid_certificates",
// "dangerous_accept_invalid_hostnames"}. Every endpoint must be https unless plain HTTP is
// allowed. An empty endpoint list is accepted here; the update check reports it.
Result<UpdaterSettings> read_settings(const nlohmann::json& entry);

}  // namespace quenlor::update
