#pragma once
// The update service. The desktop program creates it at start from the configuration record,
// starts the startup check from the set-up hook, and routes the three update commands and the
// operations of the update global object (the module "updater") to it.

#include "update/host.hpp"
#include "util/result.hpp"

#include <asio/any_io_executor.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <functional>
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

// An answer for the page (members in the order written) and where it goes.
using Answer = nlohmann::ordered_json;
using Reply = std::function<void(Result<Answer>)>;

class UpdateService {
 public:
  virtual ~UpdateService() = default;

  // The settings check at start: reads the "updater" extension entry. A Failure (for example an
  // endpoint that is not https) stops the program with exit status 101 and the message.
  // `app_name` (the product name) names the installer's working folder and file. The service's
  // tasks and transfers run on `executor`.
  static Result<std::shared_ptr<UpdateService>> create(const nlohmann::json& updater_settings,
                                                       const std::string& current_version,
                                                       const asio::any_io_executor& executor,
                                                       std::string app_name = "Quenlor");

  // Starts the startup update check as a detached task (waits two seconds, checks, prompts in
  // window "main"). Returns at once.
  virtual void start_startup_check(std::shared_ptr<UpdateHost> host) = 0;

  // The three commands and the update global object's operations (identifiers above). Each
  // starts a task and returns at once; the task waits on the network without holding a thread
  // and calls `reply` exactly once, also when something unforeseen fails.
  //
  // The pages' command names are kept, though two of them say less than they do:
  //   check_for_update             checks; answers {available, version, body}
  //   download_and_install_update  checks, downloads, verifies and saves the installer on the
  //                                desktop, then asks (second prompt) whether to run it
  //   do_install_update            checks, downloads, verifies and installs (a started
  //                                installer ends the program)
  virtual void check_for_update(std::shared_ptr<UpdateHost> host, Reply reply) = 0;
  virtual void download_and_install_update(std::shared_ptr<UpdateHost> host, Reply reply) = 0;
  virtual void do_install_update(std::shared_ptr<UpdateHost> host, Reply reply) = 0;
  virtual void call_operation(std::string operation, nlohmann::json args, std::shared_ptr<UpdateHost> host,
                              Reply reply) = 0;
};

}  // namespace quenlor::update
