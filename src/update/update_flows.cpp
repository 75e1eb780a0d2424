#include "update/update_flows.hpp"

#include "platform/folders.hpp"
#include "platform/installer.hpp"
#include "update/files.hpp"
#include "update/install.hpp"
#include "update/installer_kind.hpp"
#include "update/linux_install.hpp"
#include "update/prompts.hpp"
#include "util/user_texts.hpp"

#include <filesystem>

namespace quenlor::update {

UpdateFlows::UpdateFlows(CheckParameters check, ServiceEnvironment environment, const asio::any_io_executor& executor)
    : check_(std::move(check)), environment_(std::move(environment)), transfers_(executor) {}

asio::awaitable<Result<std::optional<UpdateRecord>>> UpdateFlows::check() {
  co_return co_await run_update_check(check_, transfers_);
}

asio::awaitable<Result<UpdateRecord>> UpdateFlows::newer_release() {
  auto checked = co_await check();
  if (!checked.ok()) co_return Result<UpdateRecord>(checked.error());
  auto& record = checked.value();
  if (!record) co_return Result<UpdateRecord>(Failure{std::string(texts::kNoUpdate)});
  co_return Result<UpdateRecord>(std::move(*record));
}

asio::awaitable<Result<VerifiedDownload>> UpdateFlows::download_verified() {
  auto record = co_await newer_release();
  if (!record.ok()) co_return Result<VerifiedDownload>(record.error());
  net::ClientOptions client = check_.client;
  client.rate_floor = environment_.install_rate_floor;
  auto body = co_await download_for_install(transfers_, record.value().download_url, record.value().current_version,
                                            std::move(client));
  if (!body.ok()) co_return Result<VerifiedDownload>(body.error());
  VerifiedDownload verified{std::move(record.value()), std::move(body.value())};
  co_return verify_download(verified.record, check_.settings.pubkey, as_bytes(verified.bytes)).and_then([&] {
    return Result<VerifiedDownload>(std::move(verified));
  });
}

Result<void> UpdateFlows::install(const VerifiedDownload& verified, UpdateHost& host) const {
  const auto bytes = as_bytes(verified.bytes);
  // Linux copies marked by their packaging step install as that kind; everything else
  // (Windows, unmarked builds) runs the installer below.
  const std::string& kind = environment_.identity.installer_kind;
  const bool on_linux = environment_.identity.target == "linux";
  if (on_linux && kind == "portable") return install_program_update(bytes, environment_.linux_install, host);
  return platform::temp_folder().and_then([&](const std::filesystem::path& temp) -> Result<void> {
    if (on_linux && kind == "deb") {
      return install_package_update(bytes, verified.record, environment_.linux_install, temp, host);
    }
    return prepare_installer(bytes, verified.record, check_.settings, environment_.own_arguments, temp)
        .and_then([&](const PreparedInstaller& prepared) { return start_and_exit(prepared, host); });
  });
}

asio::awaitable<Result<Answer>> UpdateFlows::check_answer() {
  auto checked = co_await check();
  if (!checked.ok()) co_return Result<Answer>(checked.error());
  const auto& record = checked.value();
  if (!record) co_return Result<Answer>(Answer{{"available", false}, {"version", nullptr}, {"body", nullptr}});
  co_return Result<Answer>(Answer{{"available", true},
                                  {"version", record->version.to_string()},
                                  {"body", record->notes ? Answer(*record->notes) : Answer(nullptr)}});
}

asio::awaitable<Result<Answer>> UpdateFlows::save_on_desktop(std::shared_ptr<UpdateHost> host) {
  auto record = co_await newer_release();
  if (!record.ok()) co_return Result<Answer>(record.error());
  const UpdateRecord& update = record.value();
  const auto desktop = platform::desktop_folder();
  if (!desktop) co_return Result<Answer>(Failure{std::string(texts::kNoDesktopFolder)});

  auto body = co_await download_for_desktop(transfers_, update.download_url, check_.client,
                                            environment_.desktop_download_limit);
  if (!body.ok()) co_return Result<Answer>(body.error());
  const std::string& bytes = body.value();
  // Nothing unverified is put where the user would run it.
  if (auto verifying = verify_download(update, check_.settings.pubkey, as_bytes(bytes)); !verifying.ok()) {
    co_return Result<Answer>(verifying.error());
  }
  const std::string file_name = desktop_copy_name(environment_.identity.target, environment_.identity.arch,
                                                  update.version.to_string(), as_bytes(bytes));

  std::error_code error;
  std::filesystem::create_directories(*desktop, error);
  if (error) co_return Result<Answer>(Failure{"cannot create " + desktop->string() + ": " + error.message()});
  if (auto written = write_file(*desktop / file_name, as_bytes(bytes)); !written.ok()) {
    co_return Result<Answer>(written.error());
  }
  if (desktop_copy_is_program(file_name)) {
    std::filesystem::permissions(
        *desktop / file_name,
        std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add, error);
  }
  if (!host->evaluate_in_window("main", second_prompt_script(file_name))) {
    co_return Result<Answer>(Failure{std::string(texts::kNoSuchWindow)});
  }
  co_return Result<Answer>(Answer(nullptr));
}

asio::awaitable<Result<Answer>> UpdateFlows::install_newest(std::shared_ptr<UpdateHost> host) {
  auto downloaded = co_await download_verified();
  co_return downloaded.and_then([&](const VerifiedDownload& verified) {
    // Answered only if the installation failed: a started installer ends the program.
    return install(verified, *host).and_then([] { return Result<Answer>(Answer(nullptr)); });
  });
}

}  // namespace quenlor::update
