// What a hostile or broken server cannot do to a transfer: send without end, announce a huge
// body, stall, or hold a worker thread while it waits.
#include "blocking_get.hpp"
#include "raw_server.hpp"

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using quenlor::net::ClientOptions;
using quenlor::net::Response;
using quenlor::test::RawServer;

ClientOptions plain(std::size_t max_body, std::chrono::seconds stall = 30s) {
  ClientOptions options;
  options.allow_plain_http = true;
  options.max_body = max_body;
  options.stall_limit = stall;
  return options;
}

// The process's address space, in bytes (what a reservation takes before anything is written).
std::uint64_t address_space() {
  std::ifstream status("/proc/self/status");
  std::string key;
  std::uint64_t kib = 0;
  while (status >> key) {
    if (key == "VmSize:") {
      status >> kib;
      return kib * 1024;
    }
  }
  return 0;
}

// The failure of a body: the transfer answered with a status, then its body failed.
std::string body_failure(const quenlor::Result<Response>& outcome) {
  if (!outcome.ok()) return "(transport failure) " + outcome.error().message;
  return outcome.value().body_failure ? outcome.value().body_failure->message : "(no failure)";
}

TEST(TransferLimits, ABodyPastItsLimitEndsTheTransfer) {
  RawServer endless(quenlor::test::send_endlessly());
  RawServer announced(quenlor::test::announce_then_stall(std::uint64_t(1) << 40, 10));
  for (const auto* server : {&endless, &announced}) {
    const auto outcome = quenlor::test::blocking_get(server->url("/big"), plain(std::size_t(1) << 20));
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(outcome.value().status, 200);
    EXPECT_LE(outcome.value().body.size(), std::size_t(1) << 20);
    EXPECT_EQ(body_failure(outcome),
              "error reading the response body from url (" + server->url("/big") + "): the body is larger than 1 MiB");
  }
  const auto installer = quenlor::test::blocking_get(endless.url("/i"), plain(std::size_t(8) << 20));
  EXPECT_NE(body_failure(installer).find("the body is larger than 8 MiB"), std::string::npos)
      << body_failure(installer);
}

// An announced length within the limit is believed only up to a modest reservation: a server
// that says 400 MiB and sends ten bytes costs no 400 MiB.
TEST(TransferLimits, AnAnnouncedLengthReservesLittle) {
  RawServer liar(quenlor::test::announce_then_stall(std::uint64_t(400) << 20, 10));
  // A first transfer refused for its announced length starts the runtime's threads, whose stacks
  // and allocator arenas would otherwise count as growth.
  std::thread([&] { (void)quenlor::test::blocking_get(liar.url("/w"), plain(std::size_t(1) << 10, 2s)); }).join();
  std::atomic<bool> done{false};
  std::thread transfer([&] {
    (void)quenlor::test::blocking_get(liar.url("/i"), plain(std::size_t(512) << 20, 2s));
    done = true;
  });
  const std::uint64_t before = address_space();
  std::uint64_t most = before;
  while (!done) {
    most = std::max(most, address_space());
    std::this_thread::sleep_for(5ms);
  }
  transfer.join();
  // The transfer's own thread brings a stack and an allocator arena (72 MiB of address space);
  // the 400 MiB the server announced must not be reserved on top.
  EXPECT_LT(most - before, std::uint64_t(160) << 20) << "the address space grew by " << (most - before) << " bytes";
}

TEST(TransferLimits, AStalledTransferEndsWithAClearError) {
  RawServer silent(quenlor::test::never_answer());
  RawServer stalling(quenlor::test::announce_then_stall(1000, 10));
  const auto before_headers = quenlor::test::blocking_get(silent.url("/m"), plain(1000, 1s));
  ASSERT_FALSE(before_headers.ok());
  EXPECT_EQ(before_headers.error().message,
            "error sending request for url (" + silent.url("/m") + "): the transfer stalled: nothing arrived for 1 s");
  const auto in_body = quenlor::test::blocking_get(stalling.url("/i"), plain(1000, 1s));
  EXPECT_EQ(body_failure(in_body), "error reading the response body from url (" + stalling.url("/i") +
                                       "): the transfer stalled: nothing arrived for 1 s");
}

// A floor on the average rate ends a transfer that a server trickles (2 bytes a tenth of a second
// passes the stall limit for ever), and lets a slow but steady one through. The window here is a
// second; the installation download's is a minute.
TEST(TransferLimits, ATransferBelowItsRateFloorEnds) {
  ClientOptions options = plain(std::size_t(1) << 20);
  options.rate_floor = ClientOptions::RateFloor{1024, 1s};
  RawServer trickling(quenlor::test::trickle(2, 100ms, 1000));
  const auto started = std::chrono::steady_clock::now();
  const auto slow = quenlor::test::blocking_get(trickling.url("/i"), options);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(body_failure(slow),
            "下载速度过慢，已停止：连续 1 秒平均每秒不到 1 KiB。error reading the response body from url (" +
                trickling.url("/i") + "): the transfer was slower than 1 KiB/s over 1 s");
  RawServer steady(quenlor::test::trickle(512, 100ms, 30));  // 5 KiB/s for three seconds
  const auto passed = quenlor::test::blocking_get(steady.url("/i"), options);
  EXPECT_EQ(body_failure(passed), "(no failure)");
  EXPECT_EQ(passed.ok() ? passed.value().body.size() : 0u, 512u * 30);
  // Without a floor the trickle is still being read when the test gives up on it.
  RawServer unbounded(quenlor::test::trickle(2, 100ms, 30));
  EXPECT_EQ(body_failure(quenlor::test::blocking_get(unbounded.url("/i"), plain(std::size_t(1) << 20))),
            "(no failure)");
}

// Transfers wait on the runtime without holding its threads: with one thread and twenty
// transfers to a server that never answers, other work still runs.
TEST(TransferEngine, WaitingTransfersPinNoThread) {
  RawServer silent(quenlor::test::never_answer());
  asio::io_context io;
  auto engine = std::make_shared<quenlor::net::TransferEngine>(io.get_executor());
  std::atomic<int> finished{0};
  for (int i = 0; i < 20; ++i) {
    engine->start(silent.url("/m"), plain(1000, 2s), [&](quenlor::Result<Response> outcome) {
      EXPECT_FALSE(outcome.ok());
      ++finished;
    });
  }
  std::atomic<bool> other_work_ran{false};
  std::atomic<int> finished_when_other_ran{-1};
  std::thread runner([&] { io.run(); });
  while (silent.accepted() < 20)
    std::this_thread::sleep_for(5ms);
  asio::post(io, [&] {
    finished_when_other_ran = finished.load();
    other_work_ran = true;
  });
  while (finished < 20)
    std::this_thread::sleep_for(5ms);
  io.stop();
  runner.join();
  EXPECT_TRUE(other_work_ran);
  EXPECT_EQ(finished_when_other_ran, 0) << "the other work waited for the transfers";
}

}  // namespace
