// The reader's entry point: takes no input; the start-up sequence runs until the last window closes.
// What the program registers is complete before the context thread starts, and the context exists
// before the shell runs.
#include "app/context.hpp"
#include "app/wiring.hpp"
#include "config/config.hpp"
#include "platform/thread.hpp"
#include "runtime/runtime.hpp"
#include "shell/core/notes_export.hpp"
#include "update/linux_install.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The context is built with the stack a Linux main thread has, on every platform: a Windows main
// thread reserves 1 MiB, and what the build parses (the configuration record, the grant table,
// the page scripts) should not have less room there than here.
constexpr std::size_t kContextStack = 8u << 20;  // 8 MiB

int run() {
  using namespace quenlor;
  // The update service, from the configuration's "updater" entry and the running version.
  const auto& identity = config::compiled_config().identity;
  const auto& extensions = config::compiled_config().extensions;
  auto created =
      update::UpdateService::create(extensions.count("updater") ? extensions.at("updater") : nlohmann::json::object(),
                                    identity.version, identity.product_name);
  if (!created.ok()) {
    std::fprintf(stderr, "error while running application: %s\n", created.error().message.c_str());
    return 101;
  }
  const auto updates = std::move(created).value();

  // The commands, the update service's module and the set-up hook.
  shell::Application application;
  application.commands = app::command_table(updates, app::spawn_on_runtime);
  application.modules.emplace(update::kModule, app::update_module(updates));
  application.modules.emplace(shell::kNotesModule, shell::notes_module(shell::ask_save_path));
  application.set_up = [updates](const shell::AppPtr& handle) {
    return app::set_up(handle, updates, [] { runtime::get(); });
  };
  // A portable copy that has just updated itself is confirmed: the previous version, kept until
  // now, may go.
  application.first_page_shown = [] { update::report_started_well(); };

  // The context, built on its own thread and joined at once.
  std::optional<shell::AppContext> context;
  std::string failure;
  const auto thread_error = platform::run_with_stack("app-context", kContextStack, [&] {
    try {
      context = app::build_context();
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      failure = "an unknown error";
    }
  });
  if (thread_error) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", thread_error->c_str());
    return 101;
  }
  if (!context) {
    std::fprintf(stderr, "failed to create the application context: %s\n", failure.c_str());
    return 101;
  }
  application.context = std::move(*context);

  // The shell runs the application's event loop on this thread.
  return shell::run(std::move(application));
}

}  // namespace

int main() {
  const int status = run();
  std::fflush(nullptr);
  // Ends at once: detached runtime workers may still be blocked on the network.
  std::_Exit(status);
}
