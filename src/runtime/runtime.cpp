#include "runtime/runtime.hpp"

#include <asio/executor_work_guard.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace quenlor::runtime {

namespace {

// One line on standard error; nothing else can be done for a task that nobody waits for.
void report(const std::string& what) {
  const std::string line = "a runtime task failed: " + what + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Runs the context's tasks until the process ends. A task that throws ends only itself: the
// exception is reported and the worker goes on with the next task (Asio leaves the context
// running, ready for run() again).
void work(asio::io_context& context) {
  while (true) {
    try {
      context.run();
      return;
    } catch (const std::exception& error) {
      report(error.what());
    } catch (...) {
      report("an exception that is not a std::exception");
    }
  }
}

struct Runtime {
  asio::io_context context;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running{context.get_executor()};
};

Runtime& runtime() {
  // Leaked on purpose: detached workers may still run while static destructors would.
  static auto* instance = new Runtime();
  return *instance;
}

}  // namespace

asio::io_context& context() { return runtime().context; }

void start() {
  static std::once_flag started;
  std::call_once(started, [] {
    // Network waits hold no worker (they are driven by the runtime's timers and sockets), but
    // a task may still wait a moment for the main thread (creating a window, evaluating a
    // script) or verify a large installer, so keep a few workers even on one core.
    const unsigned workers = std::max(4u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < workers; ++i) {
      // Detached: the process ends without waiting for its workers.
      std::thread([] { work(runtime().context); }).detach();
    }
  });
}

asio::io_context& get() {
  start();
  return context();
}

}  // namespace quenlor::runtime
