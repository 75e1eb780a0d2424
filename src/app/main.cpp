// The reader's entry point: takes no input; the start-up sequence runs until the last window closes.
#include "app/context.hpp"
#include "app/wiring.hpp"
#include "platform/thread.hpp"
#include "runtime/runtime.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr std::size_t kContextStack = 8u << 20;  // 8 MiB

int run() {
  using namespace quenlor;
  // 1-4: the builder, complete before the context thread starts.
  shell::Builder builder;
  auto updates = std::make_shared<app::UpdateSlot>();
  builder.extensions.push_back(app::updater_extension(updates));
  builder.commands = app::command_dispatcher(updates, app::spawn_on_runtime);
  builder.setup = [updates](const shell::AppPtr& handle) {
    return app::set_up(handle, updates, [] { runtime::get(); });
  };

  // 5: the context, built on its own thread and joined at once.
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

  // 6-7: the shell builds the application and runs its event loop on this thread.
  return shell::run(std::move(builder), std::move(*context));
}

}  // namespace

int main() {
  const int status = run();
  std::fflush(nullptr);
  // Ends at once: detached runtime workers may still be blocked on the network.
  std::_Exit(status);
}
