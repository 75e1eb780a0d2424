#pragma once
// An update service wired to a loopback update server, with HOME and TMPDIR in a test folder.

#include "https_fixture.hpp"
#include "signing.hpp"
#include "test_host.hpp"
#include "update/service_environment.hpp"
#include "update_server.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quenlor::test {

class ServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A service for `endpoints` (default: the server's manifest) with this fixture's environment.
  std::shared_ptr<update::UpdateService> make_service(std::optional<std::vector<std::string>> endpoints = {});

  std::vector<std::string> log_lines() const;
  // Waits (up to 10 s) until the log holds `count` lines.
  bool wait_for_log(std::size_t count) const;
  // The working folders do_install_update made under TMPDIR.
  std::vector<std::filesystem::path> working_folders() const;
  std::filesystem::path desktop() const { return folder_->path() / "home" / "Desktop"; }

  // A shell script saved as an .exe inside a ZIP: it writes its arguments, one a line, to
  // args_file().
  std::string script_installer_zip() const;
  std::filesystem::path args_file() const { return folder_->path() / "args.txt"; }
  bool wait_for_args() const;

  static inline TempFolder* folder_ = nullptr;
  static inline SigningKey* key_ = nullptr;
  static inline SigningKey* other_key_ = nullptr;
  std::unique_ptr<ScopedEnv> home_;
  std::unique_ptr<ScopedEnv> tmpdir_;
  std::unique_ptr<ScopedEnv> xdg_config_;
  // The commands, each waited for (up to a minute) on this thread while it runs on the runtime.
  Result<update::Answer> check_for_update(update::UpdateService& service);
  Result<update::Answer> download_and_install_update(update::UpdateService& service);
  Result<update::Answer> do_install_update(update::UpdateService& service);
  Result<update::Answer> call_operation(update::UpdateService& service, std::string_view operation,
                                        const nlohmann::json& args);

  std::unique_ptr<UpdateServer> server_;
  std::shared_ptr<RecordingHost> host_ = std::make_shared<RecordingHost>();
  std::string installer_kind_ = "unknown";  // the kind the next make_service() reports
  update::LinuxInstallSettings linux_;      // and how it installs as "portable" or "deb"
  mutable std::mutex log_mutex_;
  std::vector<std::string> log_;
};

// Waits for the one reply of the task `start` begins.
Result<update::Answer> wait_for_reply(const std::function<void(update::Reply)>& start);

// The value or the failure text of an answer.
std::string text_of(const Result<nlohmann::ordered_json>& outcome);

}  // namespace quenlor::test
