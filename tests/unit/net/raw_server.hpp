#pragma once
// A plain-HTTP server on 127.0.0.1 that misbehaves on purpose: each connection reads the
// request's head and then runs a behaviour written against the raw socket (answer with
// chosen bytes, lie in Content-Length, stall, send forever, never answer).

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quenlor::test {

class RawConnection {
 public:
  explicit RawConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
  // Writes all of `bytes`; false once the peer has gone or the server is stopping.
  bool send(std::string_view bytes);
  // Holds the connection open without a byte until the server stops.
  void stall();
  bool stopping() const { return stopping_; }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
};

class RawServer {
 public:
  using Behaviour = std::function<void(RawConnection&)>;
  explicit RawServer(Behaviour behaviour);
  ~RawServer();  // ends every connection and joins its thread
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string url(std::string_view path = "/") const;
  int accepted() const { return accepted_; }

 private:
  void accept_loop();

  Behaviour behaviour_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::mutex mutex_;
  std::vector<int> connections_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// Behaviours used by several tests.
RawServer::Behaviour never_answer();
// The status line and headers of `head` (without the blank line), then `body`, then the
// connection is closed.
RawServer::Behaviour answer_then_close(std::string head, std::string body);
// Announces `announced` bytes, sends `sent` of them, then stalls.
RawServer::Behaviour announce_then_stall(std::uint64_t announced, std::size_t sent);
// A 200 answer of `pieces` × `piece` bytes, one piece every `interval`.
RawServer::Behaviour trickle(std::size_t piece, std::chrono::milliseconds interval, std::size_t pieces);
// A chunked 200 answer that sends pieces until the peer gives up (or `cap` bytes went out).
RawServer::Behaviour send_endlessly(std::size_t cap = std::size_t(1) << 30);

}  // namespace quenlor::test
