#pragma once
// The asynchronous runtime: one Asio io_context run by worker threads, created on first use.
// The startup update check and every page-bridge command run here; work that touches a window
// is posted to the main thread through the shell.

#include <asio/io_context.hpp>

namespace quenlor::runtime {

// The process-wide context, made on first use. Work handed to it before start() waits: services
// can be built on its executor before the program decides to run anything.
asio::io_context& context();

// Starts the workers once (throws std::system_error when its threads cannot be started). They
// are never stopped: the process ends without waiting for them.
void start();

// The context, started.
asio::io_context& get();

}  // namespace quenlor::runtime
