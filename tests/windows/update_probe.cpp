// The update flow as the reader runs it on Windows, without its window: check the manifest at
// one endpoint, download the installer, verify its signature, write it to the temporary folder
// and start it with the update flow's parameters, then end as the reader does. For the test
// that runs it under Wine against a loopback HTTPS server (tests/windows/update.sh):
//   update_probe <manifest url> <public key, base64> <CA file> <current version> [own arguments...]
// Prints each step; exits 1 with "failure: <text>" at the first that fails.
#include "net/http_client.hpp"
#include "platform/folders.hpp"
#include "platform/installer.hpp"
#include "update/download.hpp"
#include "update/host.hpp"
#include "update/install.hpp"
#include "update/update_check.hpp"
#include "probe_files.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace quenlor;

// The reader's host without a window: nothing to evaluate, nothing to release.
class WindowlessHost final : public update::UpdateHost {
 public:
  bool evaluate_in_window(std::string_view, std::string) override { return false; }
  void clean_up_before_exit() override { std::puts("clean-up"); }
  [[noreturn]] void exit_process(int status) override {
    std::fflush(nullptr);
    std::_Exit(status);
  }
};

[[noreturn]] void fail(const std::string& text) {
  std::printf("failure: %s\n", text.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

asio::awaitable<void> run(update::CheckParameters parameters, std::vector<std::string> own_arguments,
                          net::TransferEngine& engine) {
  auto checked = co_await update::run_update_check(parameters, engine);
  if (!checked.ok()) fail(checked.error().message);
  if (!checked.value()) fail("no newer release");
  const update::UpdateRecord record = *checked.value();
  std::printf("update %s\n", record.version.to_string().c_str());

  auto body =
      co_await update::download_for_install(engine, record.download_url, record.current_version, parameters.client);
  if (!body.ok()) fail(body.error().message);
  if (auto verified = update::verify_download(record, parameters.settings.pubkey, update::as_bytes(body.value()));
      !verified.ok()) {
    fail(verified.error().message);
  }
  std::printf("verified %zu bytes\n", body.value().size());

  auto temp = platform::temp_folder();
  if (!temp.ok()) fail(temp.error().message);
  auto prepared = update::prepare_installer(update::as_bytes(body.value()), record, parameters.settings, own_arguments,
                                            temp.value());
  if (!prepared.ok()) fail(prepared.error().message);
  std::printf("parameters %s\n", prepared.value().parameters.c_str());
  std::fflush(nullptr);
  WindowlessHost host;
  // Ends the process once the installer has started.
  if (auto started = update::start_and_exit(prepared.value(), host); !started.ok()) fail(started.error().message);
}

}  // namespace

int main() {
  const auto arguments = platform::own_arguments();
  if (arguments.size() < 4) {
    std::fprintf(stderr, "usage: update_probe <manifest url> <public key> <CA file> <current version> [args...]\n");
    return 2;
  }
  auto version = util::SemVer::parse(arguments[3]);
  if (!version.ok()) fail(version.error().message);
  update::UpdaterSettings settings;
  settings.endpoints = {arguments[0]};
  settings.pubkey = arguments[1];
  update::CheckParameters parameters{
      .settings = std::move(settings),
      .current_version = std::move(version.value()),
      .identity = {.target = "windows", .arch = "x86_64", .installer_kind = "nsis"},
      .app_name = "Quenlor",
      .client = {},
  };
  parameters.client.extra_ca_pem = test::read_whole_file(arguments[2]);
  if (!parameters.client.extra_ca_pem) fail("cannot read " + arguments[2]);
  const std::vector<std::string> own_arguments(arguments.begin() + 4, arguments.end());

  asio::io_context io;
  net::TransferEngine engine(io.get_executor());
  asio::co_spawn(io, run(std::move(parameters), own_arguments, engine), asio::detached);
  io.run();
  fail("the update flow ended without starting the installer");
}
