#pragma once
// The command dispatcher: the program's own four commands, matched by exact name and run as
// detached tasks on the asynchronous runtime.

#include "bridge/invocation.hpp"

#include <array>
#include <functional>
#include <string_view>

namespace quenlor::bridge {

inline constexpr std::string_view kOpenUrl = "open_url";
inline constexpr std::string_view kCheckForUpdate = "check_for_update";
inline constexpr std::string_view kDownloadAndInstallUpdate = "download_and_install_update";
inline constexpr std::string_view kDoInstallUpdate = "do_install_update";
inline constexpr std::array<std::string_view, 4> kCommandNames = {kOpenUrl, kCheckForUpdate,
                                                                  kDownloadAndInstallUpdate, kDoInstallUpdate};

// Command bodies; each runs on a runtime worker and may block there.
struct CommandBodies {
  std::function<Outcome<nlohmann::ordered_json>(const std::string& url)> open_url;
  std::function<Outcome<nlohmann::ordered_json>()> check_for_update;
  std::function<Outcome<nlohmann::ordered_json>()> download_and_install_update;
  std::function<Outcome<nlohmann::ordered_json>()> do_install_update;
};

// Starts a detached task (the runtime in the program, an inline or recording runner in tests).
using Spawn = std::function<void(std::function<void()>)>;

class CommandDispatcher {
 public:
  CommandDispatcher(CommandBodies bodies, Spawn spawn);

  // For one of the four names: starts the command's task, which takes the invocation, and
  // answers true. For any other name: leaves the invocation alone and answers false.
  bool dispatch(Invocation& invocation) const;

  static bool is_command(std::string_view name);

 private:
  CommandBodies bodies_;
  Spawn spawn_;
};

// Reads the string argument `key` of `command`; the shell's argument error otherwise.
Outcome<std::string> string_argument(const nlohmann::json& args, std::string_view key, std::string_view command);

}  // namespace quenlor::bridge
