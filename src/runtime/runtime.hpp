#pragma once
// The asynchronous runtime: one Asio io_context run by worker threads, created on first use.
// The startup update check and every page-bridge command run here; work that touches a window
// is posted to the main thread through the shell.

#include <asio/io_context.hpp>

namespace quenlor::runtime {

// The process-wide runtime, started on the first call (throws std::system_error when its
// threads cannot be started). It is never stopped: the process ends without waiting for it.
asio::io_context& get();

}  // namespace quenlor::runtime
