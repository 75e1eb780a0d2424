#include "update/service_impl.hpp"

#include "platform/folders.hpp"
#include "platform/installer.hpp"
#include "runtime/runtime.hpp"
#include "update/download.hpp"
#include "update/files.hpp"
#include "update/install.hpp"
#include "update/installer_kind.hpp"
#include "update/prompts.hpp"
#include "update/update_check.hpp"

#include <asio/steady_timer.hpp>

#include <cstdio>
#include <map>
#include <mutex>

namespace quenlor::update {
namespace {

using nlohmann::json;
// Answers keep their members in the order they are written.
using Answer = nlohmann::ordered_json;

constexpr std::string_view kNoUpdate = "没有可用更新";

class UpdateServiceImpl final : public UpdateService, public std::enable_shared_from_this<UpdateServiceImpl> {
 public:
  UpdateServiceImpl(CheckContext context, ServiceEnvironment environment)
      : context_(std::move(context)), environment_(std::move(environment)) {}

  void start_startup_check(std::shared_ptr<UpdateHost> host) override {
    log("[Updater] Checking for updates...");
    auto timer = std::make_shared<asio::steady_timer>(runtime::get(), environment_.startup_delay);
    timer->async_wait([self = shared_from_this(), timer, host](const std::error_code& error) {
      if (!error) self->run_startup_check(*host);
    });
  }

  Result<Answer> check_for_update(UpdateHost&) override {
    auto checked = check();
    if (!checked.ok()) return checked.error();
    const auto& record = checked.value();
    if (!record) return Answer{{"available", false}, {"version", nullptr}, {"body", nullptr}};
    return Answer{{"available", true},
                {"version", record->version.to_string()},
                {"body", record->notes ? Answer(*record->notes) : Answer(nullptr)}};
  }

  Result<Answer> download_and_install_update(UpdateHost& host) override {
    auto record = newer_release();
    if (!record.ok()) return record.error();
    const UpdateRecord& update = record.value();
    const auto desktop = platform::desktop_folder();
    if (!desktop) return Failure{"无法获取桌面路径"};
    const std::string file_name = "Quenlor_" + update.version.to_string() + "_x64-setup.exe";

    auto body = download_for_desktop(update, context_.client, environment_.desktop_download_limit);
    if (!body.ok()) return body.error();
    const auto& bytes = body.value();
    // Nothing unverified is put where the user would run it.
    if (auto failure = verify_download(update, context_.settings.pubkey, as_bytes(bytes)); !failure.ok()) return failure.error();

    std::error_code error;
    std::filesystem::create_directories(*desktop, error);
    if (error) return Failure{"cannot create " + desktop->string() + ": " + error.message()};
    if (auto failure = write_file(*desktop / file_name, as_bytes(bytes)); !failure.ok()) return failure.error();

    if (!host.evaluate_in_window("main", second_prompt_script(file_name))) return Failure{"窗口不存在"};
    return Answer(nullptr);
  }

  Result<Answer> do_install_update(UpdateHost& host) override {
    auto downloaded = download_verified();
    if (!downloaded.ok()) return downloaded.error();
    auto& [record, bytes] = downloaded.value();
    if (auto failure = install(record, bytes, host); !failure.ok()) return failure.error();
    return Answer(nullptr);  // not reached: a started installer ends the program
  }

  Result<Answer> call_operation(std::string_view operation, const json& args, UpdateHost& host) override {
    if (operation == kOperationCheck) return check_operation();
    if (operation == kOperationDownload) return download_operation();
    if (operation == kOperationInstall) return install_operation(args, host);
    if (operation == kOperationDownloadAndInstall) return do_install_update(host);
    return Failure{"unknown update operation " + std::string(operation)};
  }

 private:
  struct Verified {
    UpdateRecord record;
    std::string bytes;
  };

  void log(const std::string& line) const { environment_.log(line); }

  Result<std::optional<UpdateRecord>> check() const {
    if (context_.settings.endpoints.empty()) return Failure{"Updater does not have any endpoints set."};
    return run_update_check(context_);
  }

  Result<UpdateRecord> newer_release() const {
    auto checked = check();
    if (!checked.ok()) return checked.error();
    auto& record = checked.value();
    if (!record) return Failure{std::string(kNoUpdate)};
    return std::move(*record);
  }

  Result<Verified> download_verified() const {
    auto record = newer_release();
    if (!record.ok()) return record.error();
    auto body = download_for_install(record.value(), context_.client);
    if (!body.ok()) return body.error();
    Verified verified{std::move(record).value(), std::move(body).value()};
    if (auto failure = verify_download(verified.record, context_.settings.pubkey, as_bytes(verified.bytes)); !failure.ok()) {
      return failure.error();
    }
    return verified;
  }

  Result<void> install(const UpdateRecord& record, const std::string& bytes, UpdateHost& host) const {
    auto temp = platform::temp_folder();
    if (!temp.ok()) return temp.error();
    auto prepared = prepare_installer(as_bytes(bytes), record, context_.settings, environment_.own_arguments,
                                      temp.value());
    if (!prepared.ok()) return prepared.error();
    return start_and_exit(prepared.value(), host);
  }

  void run_startup_check(UpdateHost& host) {
    if (context_.settings.endpoints.empty()) {
      log("[Updater] Builder failed: Updater does not have any endpoints set.");
      return;
    }
    auto checked = run_update_check(context_);
    if (!checked.ok()) {
      log("[Updater] Check failed: " + checked.error().message);
      return;
    }
    const auto& record = checked.value();
    if (!record) {
      log("[Updater] No updates available");
      return;
    }
    const std::string version = record->version.to_string();
    log("[Updater] New version found: " + version);
    // A failed evaluation (the window is closing) is dropped on purpose.
    (void)host.evaluate_in_window("main", first_prompt_script(version, record->notes.value_or(std::string(kNotesDefault))));
  }

  Result<Answer> check_operation() const {
    auto checked = check();
    if (!checked.ok()) return checked.error();
    const auto& record = checked.value();
    if (!record) return Answer(nullptr);
    return Answer{{"version", record->version.to_string()},
                {"current_version", record->current_version.to_string()},
                {"date", record->pub_date ? Answer(*record->pub_date) : Answer(nullptr)},
                {"body", record->notes ? Answer(*record->notes) : Answer(nullptr)},
                {"raw_json", record->raw_manifest}};
  }

  // Keeps the verified download (only the latest) until "install" asks for it by its id.
  Result<Answer> download_operation() {
    auto downloaded = download_verified();
    if (!downloaded.ok()) return downloaded.error();
    auto& verified = downloaded.value();
    Answer answer{{"version", verified.record.version.to_string()}, {"size", verified.bytes.size()}};
    std::lock_guard lock(pending_mutex_);
    answer["id"] = ++last_download_id_;
    pending_.reset();
    pending_.emplace(last_download_id_, std::move(verified));
    return answer;
  }

  Result<Answer> install_operation(const json& args, UpdateHost& host) {
    const auto id = args.is_object() ? args.find("id") : args.end();
    if (!args.is_object() || id == args.end() || !id->is_number_integer() || id->get<std::int64_t>() < 0) {
      return Failure{"invalid args for `updater:install`: expected an object with the download's numeric `id`"};
    }
    std::optional<std::pair<std::uint64_t, Verified>> taken;
    {
      std::lock_guard lock(pending_mutex_);
      if (pending_ && pending_->first == id->get<std::uint64_t>()) taken.swap(pending_);
    }
    if (!taken) return Failure{"no verified download with id " + id->dump() + "; download the update first"};
    if (auto failure = install(taken->second.record, taken->second.bytes, host); !failure.ok()) return failure.error();
    return Answer(nullptr);
  }

  const CheckContext context_;
  const ServiceEnvironment environment_;
  std::mutex pending_mutex_;
  std::uint64_t last_download_id_ = 0;
  std::optional<std::pair<std::uint64_t, Verified>> pending_;
};

std::string build_target() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#else
  return "linux";
#endif
}

std::string build_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "i686";
#else
  return "unknown";
#endif
}

}  // namespace

ServiceEnvironment running_environment() {
  ServiceEnvironment environment;
  environment.identity = PlatformIdentity{build_target(), build_arch(), running_installer_kind()};
  environment.log = [](std::string_view line) {
    // One write per line, so lines from concurrent tasks do not interleave.
    const std::string text = std::string(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  };
  environment.own_arguments = platform::own_arguments();
  return environment;
}

Result<std::shared_ptr<UpdateService>> make_update_service(const json& updater_settings, std::string current_version,
                                                            std::string app_name, ServiceEnvironment environment) {
  auto settings = read_settings(updater_settings);
  if (!settings.ok()) return settings.error();
  auto version = util::SemVer::parse(current_version);
  if (!version.ok()) return version.error();
  CheckContext context{
      .settings = std::move(settings).value(),
      .current_version = std::move(version).value(),
      .identity = environment.identity,
      .app_name = std::move(app_name),
      .client = {},
  };
  context.client.allow_plain_http = context.settings.allow_plain_http;
  context.client.accept_invalid_certificates = context.settings.accept_invalid_certificates;
  context.client.accept_invalid_hostnames = context.settings.accept_invalid_hostnames;
  context.client.extra_ca_pem = environment.extra_ca_pem;
  return std::shared_ptr<UpdateService>(std::make_shared<UpdateServiceImpl>(std::move(context), std::move(environment)));
}

Result<std::shared_ptr<UpdateService>> UpdateService::create(const json& updater_settings,
                                                               std::string current_version, std::string app_name) {
  return make_update_service(updater_settings, std::move(current_version), std::move(app_name), running_environment());
}

}  // namespace quenlor::update
