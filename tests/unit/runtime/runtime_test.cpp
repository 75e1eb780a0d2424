// The asynchronous runtime outlives a task that throws: the task is reported on standard error
// and every other task still runs.
#include "runtime/runtime.hpp"

#include <asio/post.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

namespace {

TEST(Runtime, ATaskThatThrowsEndsNothingButItself) {
  testing::internal::CaptureStderr();
  asio::post(quenlor::runtime::get(), [] { throw std::runtime_error("a broken task"); });
  asio::post(quenlor::runtime::get(), [] { throw 42; });
  // More tasks than workers, so a worker that died with its task would show.
  std::vector<std::future<void>> later;
  for (int i = 0; i < 64; ++i) {
    auto done = std::make_shared<std::promise<void>>();
    later.push_back(done->get_future());
    asio::post(quenlor::runtime::get(), [done] { done->set_value(); });
    if (i % 8 == 0) asio::post(quenlor::runtime::get(), [] { throw std::logic_error("another broken task"); });
  }
  for (auto& f : later) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("a runtime task failed: a broken task\n"), std::string::npos) << log;
  EXPECT_NE(log.find("a runtime task failed: an exception that is not a std::exception\n"), std::string::npos) << log;
}

}  // namespace
