// The reader's entry point: takes no input; the start-up sequence runs until the last window closes.
// Its order matters: everything the shell will dispatch to is registered before the context is
// built, and the context exists before the shell runs.
#include "app/context.hpp"
#include "app/wiring.hpp"
#include "config/config.hpp"
#include "platform/thread.hpp"
#include "runtime/runtime.hpp"
#include "shell/core/notes_export.hpp"
#include "update/start_marker.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The context is built on a thread of its own so that the stack it gets is the same on every
// system: the main thread keeps the executable's reservation (only 1 MiB on Windows), and what
// building the configuration, grants and scripts may need should not depend on that.
constexpr std::size_t kContextStack = 8u << 20;  // 8 MiB

int run() {
  using namespace quenlor;
  // A portable copy's update that its new version never confirmed (the reader was closed while
  // it watched, or it crashed) is rolled back before anything else; when this process is that
  // new version, the previous one runs in its place.
  update::settle_at_start();
  // Settings the update service cannot use stop the program before any window opens. Its tasks
  // wait on the runtime's executor until the set-up hook starts the runtime.
  const auto& identity = config::compiled_config().identity;
  const auto& extensions = config::compiled_config().extensions;
  auto created =
      update::UpdateService::create(extensions.count("updater") ? extensions.at("updater") : nlohmann::json::object(),
                                    identity.version, runtime::context().get_executor(), identity.product_name);
  if (!created.ok()) {
    std::fprintf(stderr, "error while running application: %s\n", created.error().message.c_str());
    return 101;
  }
  const auto updates = std::move(created).value();

  shell::Application application;
  application.commands = app::command_table(updates, app::spawn_on_runtime);
  application.modules.emplace(update::kModule, app::update_module(updates));
  application.modules.emplace(shell::kNotesModule, shell::notes_module(shell::ask_save_path, shell::ask_confirmation));
  application.set_up = [updates](const shell::AppPtr& handle) { return app::set_up(handle, updates, runtime::start); };
  // A portable copy that has just updated itself is confirmed: the previous version, kept until
  // now, may go.
  application.first_page_shown = [] { update::report_started_well(); };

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

  return shell::run(std::move(application));
}

}  // namespace

int main() {
  const int status = run();
  std::fflush(nullptr);
  // Ends at once: detached runtime workers may still be blocked on the network.
  std::_Exit(status);
}
