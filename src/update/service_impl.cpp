/*
 * Runs the update flows as coroutines on the shared runtime: check for a release, download it,
 * verify it, then save it on the desktop, hold it for a later install, or install it at once. The
 * page's requests pass through one guard that turns an escaped exception into an error answer,
 * while the startup check has its own guard and reports to the log. Settings and environment are
 * fixed at construction, so tasks read them without locking; only the held download and its id
 * counter change, under a mutex. The functions at the end gather the facts of this build and
 * process and assemble the service from them.
 */
#include "update/service_impl.hpp"

#include "platform/folders.hpp"
#include "platform/installer.hpp"
#include "runtime/runtime.hpp"
#include "update/download.hpp"
#include "update/files.hpp"
#include "update/install.hpp"
#include "update/installer_kind.hpp"
#include "update/linux_install.hpp"
#include "update/prompts.hpp"
#include "update/update_check.hpp"
#include "util/user_texts.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <cstdio>
#include <map>
#include <mutex>

namespace quenlor::update {
namespace {

using nlohmann::json;

// The engine every update transfer runs on: the runtime's own, made with it and, like it,
// never destroyed.
net::TransferEngine& runtime_transfers() {
  // Built on the first call and shared by later ones; the static's initialisation is thread-safe,
  // so concurrent first transfers still get one engine.
  static auto* engine = new net::TransferEngine(runtime::get().get_executor());
  return *engine;
}

// Each public method only starts a task and returns. Tasks keep the service alive through
// shared_from_this, so an instance must be owned by a shared_ptr, as make_update_service arranges.
class UpdateServiceImpl final : public UpdateService, public std::enable_shared_from_this<UpdateServiceImpl> {
 public:
  UpdateServiceImpl(CheckParameters check, ServiceEnvironment environment)
      : check_(std::move(check)), environment_(std::move(environment)) {}

  void start_startup_check(std::shared_ptr<UpdateHost> host) override {
    log("[Updater] Checking for updates...");
    asio::co_spawn(runtime::get(), startup_check(shared_from_this(), std::move(host)), asio::detached);
  }

  void check_for_update(std::shared_ptr<UpdateHost>, Reply reply) override {
    // The coroutine made here holds a plain `this` and does not run until guarded awaits it; the
    // shared_ptr that guarded owns keeps that `this` valid.
    spawn("check_for_update", check_answer(), std::move(reply));
  }

  void download_and_install_update(std::shared_ptr<UpdateHost> host, Reply reply) override {
    spawn("download_and_install_update", save_on_desktop(std::move(host)), std::move(reply));
  }

  void do_install_update(std::shared_ptr<UpdateHost> host, Reply reply) override {
    spawn("do_install_update", install_newest(std::move(host)), std::move(reply));
  }

  void call_operation(std::string operation, json args, std::shared_ptr<UpdateHost> host, Reply reply) override {
    // Copied first because `operation` is moved into the coroutine in the next statement, while
    // the name is still needed there for the log and the error text.
    const std::string name = operation;
    spawn(name, operation_answer(std::move(operation), std::move(args), std::move(host)), std::move(reply));
  }

 private:
  // A release together with its installer bytes. download_verified returns one only after
  // verify_download accepted the bytes, and install relies on that, since it does not verify again
  // itself.
  struct Verified {
    UpdateRecord record;
    std::string bytes;
  };

  void log(const std::string& line) const { environment_.log(line); }

  // Runs `work` on the runtime and hands its answer to `reply`. Whatever escapes it (nothing
  // should) is logged and answered as an error instead of ending the program.
  void spawn(std::string what, asio::awaitable<Result<Answer>> work, Reply reply) {
    asio::co_spawn(runtime::get(), guarded(shared_from_this(), std::move(what), std::move(work), std::move(reply)),
                   asio::detached);
  }

  // Static, with the service passed as a shared_ptr parameter, so that the coroutine's own frame
  // owns it until the reply has been made.
  static asio::awaitable<void> guarded(std::shared_ptr<UpdateServiceImpl> self, std::string what,
                                       asio::awaitable<Result<Answer>> work, Reply reply) {
    // Stays empty only when `work` threw. A Failure that `work` returns is an ordinary answer and
    // passes through unchanged, without the log line below.
    std::optional<Result<Answer>> answer;
    std::string problem;
    try {
      answer.emplace(co_await std::move(work));
    } catch (const std::exception& error) {
      problem = error.what();
    } catch (...) {
      problem = "an unknown error";
    }
    if (!answer) {
      self->log("[Updater] " + what + " failed unexpectedly: " + problem);
      answer.emplace(Failure{what + " failed unexpectedly: " + problem});
    }
    // Placed outside the try block, so an exception thrown by `reply` itself cannot lead to a
    // second call.
    reply(std::move(*answer));
  }

  // Owns both the service and the host for the whole wait and check, because run_startup_check
  // borrows the host by reference. There is no caller to answer, so whatever escapes ends up in
  // the log.
  static asio::awaitable<void> startup_check(std::shared_ptr<UpdateServiceImpl> self,
                                             std::shared_ptr<UpdateHost> host) {
    std::string problem;
    try {
      asio::steady_timer timer(co_await asio::this_coro::executor, self->environment_.startup_delay);
      co_await timer.async_wait(asio::use_awaitable);
      co_await self->run_startup_check(*host);
      co_return;
    } catch (const std::exception& error) {
      problem = error.what();
    } catch (...) {
      problem = "an unknown error";
    }
    self->log("[Updater] Check failed: " + problem);
  }

  asio::awaitable<void> run_startup_check(UpdateHost& host) {
    // Tested here as well as in check(), so that a missing endpoint list gets its own log line
    // rather than the general "Check failed" one.
    if (check_.settings.endpoints.empty()) {
      log("[Updater] Builder failed: Updater does not have any endpoints set.");
      co_return;
    }
    auto checked = co_await run_update_check(check_, runtime_transfers());
    if (!checked.ok()) {
      log("[Updater] Check failed: " + checked.error().message);
      co_return;
    }
    const auto& record = checked.value();
    if (!record) {
      log("[Updater] No updates available");
      co_return;
    }
    const std::string version = record->version.to_string();
    log("[Updater] New version found: " + version);
    // A failed evaluation (the window is closing) is dropped on purpose.
    (void)host.evaluate_in_window("main",
                                  first_prompt_script(version, record->notes.value_or(std::string(kNotesDefault))));
  }

  // Has three outcomes: a Failure when the check could not be made, an empty optional when there
  // is nothing to update to, and a record otherwise. Callers must test ok() before looking at the
  // optional.
  asio::awaitable<Result<std::optional<UpdateRecord>>> check() {
    if (check_.settings.endpoints.empty()) {
      co_return Result<std::optional<UpdateRecord>>(Failure{"Updater does not have any endpoints set."});
    }
    co_return co_await run_update_check(check_, runtime_transfers());
  }

  // Turns the "nothing to update to" outcome into a Failure, so the download paths have just two
  // cases to handle and hold a record whenever the result is ok.
  asio::awaitable<Result<UpdateRecord>> newer_release() {
    auto checked = co_await check();
    if (!checked.ok()) co_return Result<UpdateRecord>(checked.error());
    auto& record = checked.value();
    if (!record) co_return Result<UpdateRecord>(Failure{std::string(texts::kNoUpdate)});
    co_return Result<UpdateRecord>(std::move(*record));
  }

  // Runs a fresh check instead of reusing an earlier answer, so the release it fetches can be
  // newer than the one the page was last told about.
  asio::awaitable<Result<Verified>> download_verified() {
    auto record = co_await newer_release();
    if (!record.ok()) co_return Result<Verified>(record.error());
    auto body = co_await download_for_install(runtime_transfers(), record.value().download_url,
                                              record.value().current_version, check_.client);
    if (!body.ok()) co_return Result<Verified>(body.error());
    // The record is moved only now because the download above still reads its URL and version;
    // from here on `record` and `body` must not be used.
    Verified verified{std::move(record.value()), std::move(body.value())};
    if (auto verifying = verify_download(verified.record, check_.settings.pubkey, as_bytes(verified.bytes));
        !verifying.ok()) {
      co_return Result<Verified>(verifying.error());
    }
    co_return Result<Verified>(std::move(verified));
  }

  // Answers with the same three members in both cases, unlike check_operation, which answers null
  // when there is no update. A release without notes gives a null "body".
  asio::awaitable<Result<Answer>> check_answer() {
    auto checked = co_await check();
    if (!checked.ok()) co_return Result<Answer>(checked.error());
    const auto& record = checked.value();
    if (!record) co_return Result<Answer>(Answer{{"available", false}, {"version", nullptr}, {"body", nullptr}});
    co_return Result<Answer>(Answer{{"available", true},
                                    {"version", record->version.to_string()},
                                    {"body", record->notes ? Answer(*record->notes) : Answer(nullptr)}});
  }

  asio::awaitable<Result<Answer>> save_on_desktop(std::shared_ptr<UpdateHost> host) {
    auto record = co_await newer_release();
    if (!record.ok()) co_return Result<Answer>(record.error());
    const UpdateRecord& update = record.value();
    // Looked up before the transfer, so a missing desktop folder is reported without downloading
    // anything.
    const auto desktop = platform::desktop_folder();
    if (!desktop) co_return Result<Answer>(Failure{std::string(texts::kNoDesktopFolder)});

    // This transfer carries a time limit, 30 seconds by default, which the call in
    // download_verified does not pass.
    auto body = co_await download_for_desktop(runtime_transfers(), update.download_url, check_.client,
                                              environment_.desktop_download_limit);
    if (!body.ok()) co_return Result<Answer>(body.error());
    const std::string& bytes = body.value();
    // Nothing unverified is put where the user would run it.
    if (auto verifying = verify_download(update, check_.settings.pubkey, as_bytes(bytes)); !verifying.ok()) {
      co_return Result<Answer>(verifying.error());
    }
    // The name is chosen after the download because the bytes themselves are one of its inputs.
    const std::string file_name = desktop_copy_name(environment_.identity.target, environment_.identity.arch,
                                                    update.version.to_string(), as_bytes(bytes));

    std::error_code error;
    // A folder that already exists is not an error here; the error_code form reports other trouble
    // as an answer instead of throwing.
    std::filesystem::create_directories(*desktop, error);
    if (error) co_return Result<Answer>(Failure{"cannot create " + desktop->string() + ": " + error.message()});
    if (auto written = write_file(*desktop / file_name, as_bytes(bytes)); !written.ok()) {
      co_return Result<Answer>(written.error());
    }
    if (desktop_copy_is_program(file_name)) {
      // With perm_options::add the execute bits join the permissions the file already has, so its
      // read and write bits stay as they were.
      std::filesystem::permissions(
          *desktop / file_name,
          std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
          std::filesystem::perm_options::add, error);
    }
    // Comes last because the prompt names a file that must already be in place. If the window is
    // gone the answer is a Failure, yet the saved file stays on the desktop.
    if (!host->evaluate_in_window("main", second_prompt_script(file_name))) {
      co_return Result<Answer>(Failure{std::string(texts::kNoSuchWindow)});
    }
    co_return Result<Answer>(Answer(nullptr));
  }

  // Serves both the do_install_update command and the "download_and_install" operation. The bytes
  // stay in this coroutine's frame, so a download held in pending_ is neither used nor replaced.
  asio::awaitable<Result<Answer>> install_newest(std::shared_ptr<UpdateHost> host) {
    auto downloaded = co_await download_verified();
    if (!downloaded.ok()) co_return Result<Answer>(downloaded.error());
    if (auto installed = install(downloaded.value().record, downloaded.value().bytes, *host); !installed.ok()) {
      co_return Result<Answer>(installed.error());
    }
    co_return Result<Answer>(Answer(nullptr));  // not reached: a started installer ends the program
  }

  asio::awaitable<Result<Answer>> operation_answer(std::string operation, json args, std::shared_ptr<UpdateHost> host) {
    if (operation == kOperationCheck) co_return co_await check_operation();
    if (operation == kOperationDownload) co_return co_await download_operation();
    // Needs no co_await: installing a held download runs straight through on the runtime's thread.
    // It is also the one operation that reads `args`.
    if (operation == kOperationInstall) co_return install_operation(args, *host);
    if (operation == kOperationDownloadAndInstall) co_return co_await install_newest(std::move(host));
    co_return Result<Answer>(Failure{"unknown update operation " + operation});
  }

  // Picks the install path from target and kind: "linux" with "portable" goes to
  // install_program_update, "linux" with "deb" to install_package_update, and a pair such as
  // "windows" with "nsis" falls through to prepare_installer and start_and_exit. The caller must
  // pass bytes that were already verified.
  Result<void> install(const UpdateRecord& record, const std::string& bytes, UpdateHost& host) const {
    // Linux copies marked by their packaging step install as that kind; everything else
    // (Windows, unmarked builds) runs the installer below.
    const std::string& kind = environment_.identity.installer_kind;
    if (environment_.identity.target == "linux" && kind == "portable") {
      return install_program_update(as_bytes(bytes), environment_.linux_install, host);
    }
    // Asked for only after the portable case, which takes no working folder and so is not stopped
    // when none can be found.
    auto temp = platform::temp_folder();
    if (!temp.ok()) return temp.error();
    if (environment_.identity.target == "linux" && kind == "deb") {
      return install_package_update(as_bytes(bytes), record, environment_.linux_install, temp.value(), host);
    }
    auto prepared =
        prepare_installer(as_bytes(bytes), record, check_.settings, environment_.own_arguments, temp.value());
    if (!prepared.ok()) return prepared.error();
    return start_and_exit(prepared.value(), host);
  }

  // Gives the page the fuller record, including the running version and the raw manifest; null
  // means there is no update.
  asio::awaitable<Result<Answer>> check_operation() {
    auto checked = co_await check();
    if (!checked.ok()) co_return Result<Answer>(checked.error());
    const auto& record = checked.value();
    if (!record) co_return Result<Answer>(Answer(nullptr));
    co_return Result<Answer>(Answer{{"version", record->version.to_string()},
                                    {"current_version", record->current_version.to_string()},
                                    {"date", record->pub_date ? Answer(*record->pub_date) : Answer(nullptr)},
                                    {"body", record->notes ? Answer(*record->notes) : Answer(nullptr)},
                                    {"raw_json", record->raw_manifest}});
  }

  // Keeps the verified download (only the latest) until "install" asks for it by its id.
  asio::awaitable<Result<Answer>> download_operation() {
    auto downloaded = co_await download_verified();
    if (!downloaded.ok()) co_return Result<Answer>(downloaded.error());
    auto& verified = downloaded.value();
    // The size is read here because the bytes are moved into pending_ further down.
    Answer answer{{"version", verified.record.version.to_string()}, {"size", verified.bytes.size()}};
    // Taken after the last co_await, so the coroutine cannot suspend while holding the mutex. The
    // lock covers both the new id and the stored download, which keeps the two matched when
    // downloads finish at the same time.
    std::lock_guard lock(pending_mutex_);
    // Incremented before use, so ids start at 1. After two downloads only id 2 can be installed;
    // asking for id 1 gets the "no verified download" failure.
    answer["id"] = ++last_download_id_;
    pending_.reset();
    pending_.emplace(last_download_id_, std::move(verified));
    co_return Result<Answer>(std::move(answer));
  }

  // Takes the held download out and installs it. The id must be a non-negative JSON integer: 1.0
  // and "1" are refused, as is a missing member.
  Result<Answer> install_operation(const json& args, UpdateHost& host) {
    const auto id = args.is_object() ? args.find("id") : args.end();
    // The object test comes first, so the iterator is examined only when it came from find() on an
    // object.
    if (!args.is_object() || id == args.end() || !id->is_number_integer() || id->get<std::int64_t>() < 0) {
      return Failure{"invalid args for `updater:install`: expected an object with the download's numeric `id`"};
    }
    std::optional<std::pair<std::uint64_t, Verified>> taken;
    {
      std::lock_guard lock(pending_mutex_);
      // The swap empties pending_ while the lock is held, so two requests with the same id cannot
      // both install it. The install itself runs after the lock is released. A failed install does
      // not put the download back; the page has to download again.
      if (pending_ && pending_->first == id->get<std::uint64_t>()) taken.swap(pending_);
    }
    if (!taken) return Failure{"no verified download with id " + id->dump() + "; download the update first"};
    if (auto installed = install(taken->second.record, taken->second.bytes, host); !installed.ok())
      return installed.error();
    return Answer(nullptr);
  }

  const CheckParameters check_;
  const ServiceEnvironment environment_;
  // Guards the two members below, which are the only state that changes after construction.
  std::mutex pending_mutex_;
  std::uint64_t last_download_id_ = 0;
  std::optional<std::pair<std::uint64_t, Verified>> pending_;
};

// Decided when the program is compiled. A system that is neither Windows nor Apple counts as
// "linux", and install compares against that exact text.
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
  // Must follow the line that fills own_arguments, since the Linux settings are made from them.
  environment.linux_install = running_linux_install_settings(environment.own_arguments);
  return environment;
}

// Checks the settings first and the version second, and returns the first failure, so no service
// exists with unreadable settings or version.
Result<std::shared_ptr<UpdateService>> make_update_service(const json& updater_settings,
                                                           const std::string& current_version, std::string app_name,
                                                           ServiceEnvironment environment) {
  auto settings = read_settings(updater_settings);
  if (!settings.ok()) return settings.error();
  auto version = util::SemVer::parse(current_version);
  if (!version.ok()) return version.error();
  CheckParameters check{
      .settings = std::move(settings.value()),
      .current_version = std::move(version.value()),
      .identity = environment.identity,
      .app_name = std::move(app_name),
      .client = {},
  };
  // The client options repeat the switches from the settings, so that the transfers, which are
  // handed only `check_.client`, follow them. They must be filled in before `check` and
  // `environment` are moved into the service below.
  check.client.allow_plain_http = check.settings.allow_plain_http;
  check.client.accept_invalid_certificates = check.settings.accept_invalid_certificates;
  check.client.accept_invalid_hostnames = check.settings.accept_invalid_hostnames;
  check.client.extra_ca_pem = environment.extra_ca_pem;
  check.client.stall_limit = environment.stall_limit;
  // make_shared is what lets shared_from_this work inside the service; an instance created any
  // other way could not start its tasks.
  return std::shared_ptr<UpdateService>(std::make_shared<UpdateServiceImpl>(std::move(check), std::move(environment)));
}

Result<std::shared_ptr<UpdateService>> UpdateService::create(const json& updater_settings,
                                                             const std::string& current_version, std::string app_name) {
  return make_update_service(updater_settings, current_version, std::move(app_name), running_environment());
}

}  // namespace quenlor::update
