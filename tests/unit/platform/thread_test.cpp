/*
 * Checks that run_with_stack finishes the body on another thread, with the given name and stack
 * size, before it returns, and that a failed start comes back as error text with the body not run.
 */
#include "platform/thread.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace quenlor::platform {
namespace {

TEST(RunWithStack, RunsTheBodyOnANamedThreadWithExactlyTheStackAskedForAndJoinsIt) {
  constexpr std::size_t kEightMiB = 8u << 20;
  std::size_t seen_stack = 0;
  std::string seen_name;
  std::thread::id seen_thread;
  const auto error = run_with_stack("app-context", kEightMiB, [&] {
    seen_stack = current_stack_size();
    seen_name = current_thread_name();
    seen_thread = std::this_thread::get_id();
  });
  EXPECT_FALSE(error.has_value());
  // The body has finished when the call returns.
  EXPECT_EQ(seen_stack, kEightMiB);
  EXPECT_EQ(seen_name, "app-context");
  EXPECT_NE(seen_thread, std::this_thread::get_id());
}

TEST(RunWithStack, ReportsTheSystemErrorWithoutRunningTheBody) {
  bool ran = false;
  // Half the range of size_t is more stack than a process can be given, so the thread cannot
  // start.
  const auto error = run_with_stack("too-big", std::numeric_limits<std::size_t>::max() / 2, [&] { ran = true; });
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("os error"), std::string::npos) << *error;
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quenlor::platform
