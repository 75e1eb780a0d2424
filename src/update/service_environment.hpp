#pragma once
// The update service's construction with every outside fact spelled out, so that tests can
// run it against loopback servers; UpdateService::create uses the running program's facts.

#include "net/http_client.hpp"
#include "update/linux_install.hpp"
#include "update/release.hpp"
#include "update/service.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::update {

struct ServiceEnvironment {
  PlatformIdentity identity;                  // target, architecture, installer kind
  std::function<void(std::string_view)> log;  // one "[Updater] " line, without its line feed
  std::chrono::milliseconds startup_delay{2000};
  std::chrono::milliseconds desktop_download_limit{30000};  // for the response, then for the body
  std::optional<std::string> extra_ca_pem;                  // absent: the build's compiled-in CA file
  std::chrono::seconds stall_limit{60};                     // a transfer that receives nothing this long ends
  // The installation download's floor: under 1 KiB/s on average over a minute ends it. A slow
  // real connection (a poor mobile signal, a modem: 5 KiB/s and up) passes with room to spare;
  // a server that trickles bytes to hold the update for ever does not.
  net::ClientOptions::RateFloor install_rate_floor{1024, std::chrono::seconds(60)};
  std::vector<std::string> own_arguments;  // the program's arguments after its path
  LinuxInstallSettings linux_install;      // for copies marked "portable" or "deb"
};

// The facts of this build and process: "linux"/"windows", the processor family, the marker's
// installer kind, standard error, the process's own arguments.
ServiceEnvironment running_environment();

// Tasks and transfers run on `executor`.
Result<std::shared_ptr<UpdateService>> make_update_service(const nlohmann::json& updater_settings,
                                                           const std::string& current_version,
                                                           const asio::any_io_executor& executor, std::string app_name,
                                                           ServiceEnvironment environment);

}  // namespace quenlor::update
