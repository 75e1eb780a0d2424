/*
 * Runs the page commands and the startup check as coroutines on one executor, and builds the
 * service that does so. A command's flow comes from flows_ or module_ as an awaitable; spawn()
 * passes it to guarded(), which awaits it, turns an escaped exception into a Failure and calls the
 * reply. The startup check has no reply, so its outcome goes to the log, and a new version also
 * brings up a prompt in the window. Both kinds of task hold a shared_ptr to the service, so it has
 * to be owned by one before a task is started.
 */
#include "update/prompts.hpp"
#include "update/service_environment.hpp"
#include "update/update_flows.hpp"
#include "update/updater_module.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <stdexcept>

namespace quenlor::update {
namespace {

using nlohmann::json;

// Starts every command and operation as a task of its own and answers each exactly once; the
// flows themselves live in UpdateFlows and UpdaterModule.
class UpdateServiceImpl final : public UpdateService, public std::enable_shared_from_this<UpdateServiceImpl> {
 public:
  UpdateServiceImpl(const asio::any_io_executor& executor, CheckParameters check, ServiceEnvironment environment)
      : executor_(executor), flows_(std::move(check), std::move(environment), executor), module_(flows_) {}

  void start_startup_check(std::shared_ptr<UpdateHost> host) override {
    log("[Updater] Checking for updates...");
    asio::co_spawn(executor_, startup_check(shared_from_this(), std::move(host)), asio::detached);
  }

  void check_for_update(std::shared_ptr<UpdateHost>, Reply reply) override {
    // The host goes unused: this command's result reaches the page through the reply alone.
    spawn("check_for_update", flows_.check_answer(), std::move(reply));
  }

  void download_and_install_update(std::shared_ptr<UpdateHost> host, Reply reply) override {
    spawn("download_and_install_update", flows_.save_on_desktop(std::move(host)), std::move(reply));
  }

  void do_install_update(std::shared_ptr<UpdateHost> host, Reply reply) override {
    spawn("do_install_update", flows_.install_newest(std::move(host)), std::move(reply));
  }

  void call_operation(std::string operation, json args, std::shared_ptr<UpdateHost> host, Reply reply) override {
    // Copied before the call below, which moves `operation` away: the order in which a call's
    // arguments are evaluated is unspecified, so reading it there could yield an emptied string.
    const std::string name = operation;
    spawn(name, module_.call(std::move(operation), std::move(args), std::move(host)), std::move(reply));
  }

 private:
  void log(const std::string& line) const { flows_.environment().log(line); }

  // Runs `work` and hands its answer to `reply`. Whatever escapes it (nothing should) is logged
  // and answered as an error instead of ending the program.
  void spawn(std::string what, asio::awaitable<Result<Answer>> work, Reply reply) {
    asio::co_spawn(executor_, guarded(shared_from_this(), std::move(what), std::move(work), std::move(reply)),
                   asio::detached);
  }

  // `self` keeps the service, and with it the flows and their transfers, alive until the task ends.
  static asio::awaitable<void> guarded(std::shared_ptr<UpdateServiceImpl> self, std::string what,
                                       asio::awaitable<Result<Answer>> work, Reply reply) {
    // Stays empty only if the flow throws. A Failure the flow returns is an ordinary answer and
    // reaches the reply unchanged.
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
      // An exception saying "timeout" in do_install_update is logged and answered as
      // "do_install_update failed unexpectedly: timeout".
      self->log("[Updater] " + what + " failed unexpectedly: " + problem);
      answer.emplace(Failure{what + " failed unexpectedly: " + problem});
    }
    // Outside the try, so that an exception thrown by the reply itself is not mistaken for a
    // failure of the flow.
    reply(std::move(*answer));
  }

  // Static, with both pointers taken by value: they live in the coroutine's frame and so outlast
  // the delay and the check, even if the caller drops its own.
  static asio::awaitable<void> startup_check(std::shared_ptr<UpdateServiceImpl> self,
                                             std::shared_ptr<UpdateHost> host) {
    std::string problem;
    try {
      asio::steady_timer timer(co_await asio::this_coro::executor, self->flows_.environment().startup_delay);
      co_await timer.async_wait(asio::use_awaitable);
      co_await self->run_startup_check(*host);
      // Leaves before the log line at the end, which is for exceptions; run_startup_check() has
      // already logged its own outcome.
      co_return;
    } catch (const std::exception& error) {
      problem = error.what();
    } catch (...) {
      problem = "an unknown error";
    }
    self->log("[Updater] Check failed: " + problem);
  }

  // Borrows `this` and `host` from startup_check(), whose frame owns both while it awaits this
  // coroutine. Started as a task of its own, it would need to own them itself.
  asio::awaitable<void> run_startup_check(UpdateHost& host) {
    auto checked = co_await flows_.check();
    if (!checked.ok()) {
      // No endpoints is a fault of the build's settings rather than of the check, and the log
      // line says so.
      const std::string& message = checked.error().message;
      log((message == kNoEndpoints ? "[Updater] Builder failed: " : "[Updater] Check failed: ") + message);
      co_return;
    }
    const auto& record = checked.value();
    // A successful check without a record means that there is nothing to offer, which is not an
    // error.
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

  asio::any_io_executor executor_;
  // Must stay declared before module_, which is constructed from it: members are initialised in
  // the order of declaration.
  UpdateFlows flows_;
  UpdaterModule module_;
};

// Takes the environment by const reference and copies from it, because the caller still has to
// move the whole of it into the service afterwards.
CheckParameters check_parameters(UpdaterSettings settings, util::SemVer version, std::string app_name,
                                 const ServiceEnvironment& environment) {
  CheckParameters check{
      .settings = std::move(settings),
      .current_version = std::move(version),
      .identity = environment.identity,
      .app_name = std::move(app_name),
      .client = {},
  };
  // Read from check.settings, since `settings` itself was moved from above.
  check.client.allow_plain_http = check.settings.allow_plain_http;
  check.client.accept_invalid_certificates = check.settings.accept_invalid_certificates;
  check.client.accept_invalid_hostnames = check.settings.accept_invalid_hostnames;
  check.client.extra_ca_pem = environment.extra_ca_pem;
  check.client.stall_limit = environment.stall_limit;
  return check;
}

}  // namespace

Result<std::shared_ptr<UpdateService>> make_update_service(const json& updater_settings,
                                                           const std::string& current_version,
                                                           const asio::any_io_executor& executor, std::string app_name,
                                                           ServiceEnvironment environment) {
  using Made = Result<std::shared_ptr<UpdateService>>;
  // The steps run in order and the first failure is the result: with both bad settings and a bad
  // version, just the settings' failure is reported.
  return read_settings(updater_settings).and_then([&](UpdaterSettings settings) {
    return util::SemVer::parse(current_version).and_then([&](util::SemVer version) -> Made {
      auto check = check_parameters(std::move(settings), std::move(version), std::move(app_name), environment);
      try {
        return std::shared_ptr<UpdateService>(
            std::make_shared<UpdateServiceImpl>(executor, std::move(check), std::move(environment)));
      } catch (const std::runtime_error& error) {
        // Covers std::runtime_error and what derives from it, such as std::system_error; other
        // exceptions, std::bad_alloc for one, pass on to the caller.
        return Failure{std::string("cannot start the update service: ") + error.what()};
      }
    });
  });
}

Result<std::shared_ptr<UpdateService>> UpdateService::create(const json& updater_settings,
                                                             const std::string& current_version,
                                                             const asio::any_io_executor& executor,
                                                             std::string app_name) {
  return make_update_service(updater_settings, current_version, executor, std::move(app_name), running_environment());
}

}  // namespace quenlor::update
