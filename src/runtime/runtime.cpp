#include "runtime/runtime.hpp"

#include <asio/executor_work_guard.hpp>

#include <algorithm>
#include <thread>

namespace quenlor::runtime {

namespace {

struct Runtime {
  asio::io_context context;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running{context.get_executor()};

  Runtime() {
    // Commands and the startup check block their worker on the network, so keep more workers
    // than cores: one slow download must not hold up every other command.
    const unsigned workers = std::max(8u, 2 * std::thread::hardware_concurrency());
    for (unsigned i = 0; i < workers; ++i) {
      // Detached: a worker blocked on the network must never hold up the end of the process.
      std::thread([this] { context.run(); }).detach();
    }
  }
};

}  // namespace

asio::io_context& get() {
  // Leaked on purpose: detached workers may still run while static destructors would.
  static Runtime* runtime = new Runtime();
  return runtime->context;
}

}  // namespace quenlor::runtime
