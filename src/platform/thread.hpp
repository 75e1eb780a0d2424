#pragma once
// A short-lived thread with a stack of a chosen size, joined before the call returns.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quenlor::platform {

// Runs `body` on a new thread named `name` whose stack is exactly `stack_bytes` bytes and waits
// for it to finish. Returns the operating system's error text when the thread cannot be started
// (the body has not run then), nothing otherwise.
std::optional<std::string> run_with_stack(std::string_view name, std::size_t stack_bytes, std::function<void()> body);

// The stack size of the calling thread in bytes, or 0 when the system cannot tell.
std::size_t current_stack_size();

// The name of the calling thread as the system records it (empty when it has none).
std::string current_thread_name();

}  // namespace quenlor::platform
