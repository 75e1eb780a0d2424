// The asynchronous runtime outlives a task that throws: the task is reported on standard error
// and every other task still runs.
#include "runtime/runtime.hpp"

#include <asio/post.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A latch on a mutex and a condition variable. The standard one waits through libstdc++'s
// atomic waiting, which on Windows (no futex) left a worker asleep in about one run of three
// under Wine, though every worker had arrived.
class Latch {
 public:
  explicit Latch(std::ptrdiff_t count) : left_(count) {}
  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (--left_ == 0) {
      all_arrived_.notify_all();
    } else {
      all_arrived_.wait(lock, [this] { return left_ == 0; });
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_arrived_;
  std::ptrdiff_t left_;
};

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
  // Every worker done with what it held (reporting a broken task included): one task per worker
  // that only ends when all of them run at once. The runtime keeps max(4, cores) workers.
  const auto workers = static_cast<std::ptrdiff_t>(std::max(4u, std::thread::hardware_concurrency()));
  auto all_free = std::make_shared<Latch>(workers);
  std::vector<std::future<void>> drained;
  for (std::ptrdiff_t i = 0; i < workers; ++i) {
    auto done = std::make_shared<std::promise<void>>();
    drained.push_back(done->get_future());
    asio::post(quenlor::runtime::get(), [done, all_free] {
      all_free->arrive_and_wait();
      done->set_value();
    });
  }
  for (auto& f : drained) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("a runtime task failed: a broken task\n"), std::string::npos) << log;
  EXPECT_NE(log.find("a runtime task failed: an exception that is not a std::exception\n"), std::string::npos) << log;
}

}  // namespace
