#pragma once
// The update service. The desktop program creates it at start from the configuration record,
// starts the startup check from the set-up hook, and routes the three update commands and the
// operations of the update global object (the module "updater") to it.

#include "update/host.hpp"
#include "util/result.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace quenlor::update {

// Identifiers of the update global object's operations, as the grant table names them.
inline constexpr std::string_view kOperationCheck = "updater:check";
inline constexpr std::string_view kOperationDownload = "updater:download";
inline constexpr std::string_view kOperationInstall = "updater:install";
inline constexpr std::string_view kOperationDownloadAndInstall = "updater:download_and_install";
inline constexpr std::string_view kModule = "updater";
inline constexpr std::array<std::string_view, 4> kOperations = {kOperationCheck, kOperationDownload, kOperationInstall,
                                                                kOperationDownloadAndInstall};

class UpdateService {
 public:
  virtual ~UpdateService() = default;

  // The settings check at start: reads the "updater" extension entry. A Failure (for example an
  // endpoint that is not https) stops the program with exit status 101 and the message.
  // `app_name` (the product name) names the installer's working folder and file.
  static Result<std::shared_ptr<UpdateService>> create(const nlohmann::json& updater_settings,
                                                        std::string current_version,
                                                        std::string app_name = "Quenlor");

  // Starts the startup update check as a detached task on the runtime (waits two seconds,
  // checks, prompts in window "main"). Returns at once.
  virtual void start_startup_check(std::shared_ptr<UpdateHost> host) = 0;

  // The three commands; each runs on a runtime worker and may block on the network.
  // check_for_update answers whether a newer release exists. download_and_install_update, despite
  // its name, only saves a verified copy of the installer on the desktop and asks again;
  // do_install_update downloads and verifies the installer once more, starts it and ends the
  // program.
  virtual Result<nlohmann::ordered_json> check_for_update(UpdateHost& host) = 0;
  virtual Result<nlohmann::ordered_json> download_and_install_update(UpdateHost& host) = 0;
  virtual Result<nlohmann::ordered_json> do_install_update(UpdateHost& host) = 0;

  // One of the update global object's operations (identifiers above), on a runtime worker.
  virtual Result<nlohmann::ordered_json> call_operation(std::string_view operation, const nlohmann::json& args,
                                                 UpdateHost& host) = 0;
};

}  // namespace quenlor::update
