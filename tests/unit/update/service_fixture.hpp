#pragma once
// An update service wired to a loopback update server, with HOME and TMPDIR in a test folder.

#include "https_fixture.hpp"
#include "signing.hpp"
#include "test_host.hpp"
#include "update/service_impl.hpp"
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
  std::unique_ptr<UpdateServer> server_;
  RecordingHost host_;
  mutable std::mutex log_mutex_;
  std::vector<std::string> log_;
};

// The value or the failure text of an outcome.
std::string text_of(const Result<nlohmann::ordered_json>& outcome);

}  // namespace quenlor::test
