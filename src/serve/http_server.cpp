#include "http_server.hpp"

#include "request_head.hpp"
#include "site/resolver.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/streambuf.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <exception>
#include <system_error>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quenlor::serve {
namespace {

using asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::size_t kMaxHead = 64 * 1024;  // request line and headers
// A client that has not sent a whole request head by then (an idle keep-alive connection
// included) is closed: it would otherwise hold its descriptor for ever.
constexpr auto kHeadTimeLimit = 10s;
// The rest of an exchange: the body passed over and the answer sent.
constexpr auto kExchangeTimeLimit = 60s;
// When accept fails (out of descriptors, mostly) it is tried again after this pause rather
// than at once: a failing accept returns at once and would spin a core.
constexpr auto kAcceptPause = 100ms;
constexpr std::size_t kMostConnections = 1024;
// Descriptors kept free for the listener, standard streams and the files --root opens.
constexpr std::size_t kSpareDescriptors = 32;
constexpr unsigned kWorkers = 4;
// Delimiters as strings, not literals: GCC 12 cannot keep an array temporary across co_await.
const std::string kLineEnd = "\r\n";
const std::string kHeadEnd = "\r\n\r\n";
const std::string kGet = "GET";

asio::io_context& io() {
  static asio::io_context context;
  return context;
}

std::unique_ptr<tcp::acceptor>& acceptor() {
  static std::unique_ptr<tcp::acceptor> listening;
  return listening;
}

// How many connections may be open at once: below the descriptor limit, so that accepting
// never runs out of descriptors while connections are open.
std::size_t connection_cap() {
#ifndef _WIN32
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const auto usable = static_cast<std::size_t>(limit.rlim_cur);
    return std::clamp<std::size_t>(usable > kSpareDescriptors ? usable - kSpareDescriptors : 0, 4, kMostConnections);
  }
#endif
  return kMostConnections;
}

class Connections;

// One client connection, served by one coroutine on a strand of its own.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, const Handler& handler, Connections& connections)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), handler_(handler), connections_(connections) {}

  asio::awaitable<void> run();

  // Safe from any thread: the close happens on the connection's strand.
  void close_soon() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->close(); });
  }
  bool waiting_for_a_request() const { return waiting_; }
  tcp::socket::executor_type executor() { return socket_.get_executor(); }

  std::list<std::shared_ptr<Connection>>::iterator place;
  bool listed = false;

 private:
  void close() {
    std::error_code ignored;
    timer_.cancel();
    socket_.close(ignored);
  }
  // Closes the connection when `limit` passes before the next call.
  void limit_to(std::chrono::steady_clock::duration limit) {
    timer_.expires_after(limit);
    timer_.async_wait([self = shared_from_this()](std::error_code error) {
      if (!error) self->close();
    });
  }
  asio::awaitable<bool> skip(asio::streambuf& buffer, std::uint64_t count);
  asio::awaitable<std::optional<std::string>> read_line(asio::streambuf& buffer);
  asio::awaitable<bool> skip_chunked(asio::streambuf& buffer);
  asio::awaitable<bool> send(const std::string& method, const Answer& answer, bool keep_alive);

  tcp::socket socket_;
  asio::steady_timer timer_;
  const Handler& handler_;
  Connections& connections_;
  std::atomic<bool> waiting_{true};
};

// The open connections, oldest first. At the cap, the oldest one still waiting for a request
// makes room for the new one: idle clients cannot keep a fresh request out.
class Connections {
 public:
  explicit Connections(std::size_t cap) : cap_(cap) {}

  void admit(tcp::socket socket, const Handler& handler) {
    std::shared_ptr<Connection> connection;
    try {
      connection = std::make_shared<Connection>(std::move(socket), handler, *this);
      {
        std::lock_guard lock(mutex_);
        if (open_.size() >= cap_ && !evict_oldest_waiting()) return;  // every one busy: this one is dropped
        open_.push_back(connection);
        connection->place = std::prev(open_.end());
        connection->listed = true;
      }
      asio::co_spawn(connection->executor(), connection->run(), [](const std::exception_ptr&) {});
    } catch (const std::exception&) {
      // Out of memory for this one connection: it is dropped, the server goes on.
      if (connection) leave(*connection);
    }
  }

  void leave(Connection& connection) {
    std::lock_guard lock(mutex_);
    if (!connection.listed) return;
    connection.listed = false;
    open_.erase(connection.place);
  }

 private:
  bool evict_oldest_waiting() {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if (!(*it)->waiting_for_a_request()) continue;
      (*it)->close_soon();
      (*it)->listed = false;
      open_.erase(it);
      return true;
    }
    return false;
  }

  const std::size_t cap_;
  std::mutex mutex_;
  std::list<std::shared_ptr<Connection>> open_;
};

asio::awaitable<bool> Connection::skip(asio::streambuf& buffer, std::uint64_t count) {
  const std::size_t buffered = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count));
  buffer.consume(buffered);
  count -= buffered;
  std::vector<char> sink(16 * 1024);
  while (count > 0) {
    std::error_code error;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, sink.size()));
    const std::size_t got = co_await socket_.async_read_some(asio::buffer(sink.data(), want),
                                                             asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return false;
    count -= got;
  }
  co_return true;
}

asio::awaitable<std::optional<std::string>> Connection::read_line(asio::streambuf& buffer) {
  std::error_code error;
  const std::size_t size =
      co_await asio::async_read_until(socket_, buffer, kLineEnd, asio::redirect_error(asio::use_awaitable, error));
  if (error) co_return std::nullopt;
  std::string line(asio::buffers_begin(buffer.data()),
                   asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(size - 2));
  buffer.consume(size);
  co_return line;
}

asio::awaitable<bool> Connection::skip_chunked(asio::streambuf& buffer) {
  while (true) {
    const auto size_line = co_await read_line(buffer);
    if (!size_line) co_return false;
    std::uint64_t size = 0;
    const auto [ptr, error] = std::from_chars(size_line->data(), size_line->data() + size_line->size(), size, 16);
    if (error != std::errc{}) co_return false;
    if (size == 0) break;
    if (!co_await skip(buffer, size + 2)) co_return false;  // the data and its CRLF
  }
  // Trailers, up to the empty line.
  while (true) {
    const auto trailer = co_await read_line(buffer);
    if (!trailer) co_return false;
    if (trailer->empty()) co_return true;
  }
}

asio::awaitable<bool> Connection::send(const std::string& method, const Answer& answer, bool keep_alive) {
  std::string head =
      "HTTP/1.1 " + std::to_string(answer.status) + " " + std::string(site::reason_phrase(answer.status)) + "\r\n";
  for (const auto& [name, value] : answer.headers)
    head += name + ": " + value + "\r\n";
  head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  std::error_code error;
  co_await asio::async_write(socket_, asio::buffer(head), asio::redirect_error(asio::use_awaitable, error));
  if (!error && method != "HEAD") {
    co_await asio::async_write(socket_, asio::buffer(answer.body), asio::redirect_error(asio::use_awaitable, error));
  }
  co_return !error;
}

asio::awaitable<void> Connection::run() {
  const auto self = shared_from_this();
  try {
    asio::streambuf buffer(kMaxHead);
    while (true) {
      waiting_ = true;
      limit_to(kHeadTimeLimit);
      std::error_code error;
      const std::size_t size =
          co_await asio::async_read_until(socket_, buffer, kHeadEnd, asio::redirect_error(asio::use_awaitable, error));
      waiting_ = false;
      if (error) break;  // closed, timed out, evicted, or a head too long to be a request
      limit_to(kExchangeTimeLimit);
      const std::string text(asio::buffers_begin(buffer.data()),
                             asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(size - 4));
      buffer.consume(size);
      const auto head = parse_request_head(text);
      if (!head) {
        const Answer refusal{400, {{"Content-Type", "text/plain"}}, {}};
        co_await send(kGet, refusal, false);
        break;
      }
      // A request says whether it has a body; one that announces none has none to wait for.
      const bool skipped =
          head->chunked ? co_await skip_chunked(buffer) : co_await skip(buffer, head->length.value_or(0));
      if (!skipped) break;
      const bool keep_alive = !head->wants_close && (!head->http10 || head->wants_keep_alive);
      const Answer answer = handler_(Request{head->method, head->target});
      if (!co_await send(head->method, answer, keep_alive) || !keep_alive) break;
    }
  } catch (const std::exception&) {
    // This connection ends; the server goes on.
  }
  connections_.leave(*this);
  close();
}

asio::awaitable<void> accept_forever(const Handler& handler) {
  Connections connections(connection_cap());
  asio::steady_timer pause(co_await asio::this_coro::executor);
  while (true) {
    std::error_code error;
    try {
      tcp::socket socket(asio::make_strand(io()));
      co_await acceptor()->async_accept(socket, asio::redirect_error(asio::use_awaitable, error));
      if (!error) {
        connections.admit(std::move(socket), handler);
        continue;
      }
    } catch (const std::exception&) {
      // Out of memory for a socket: as with a failed accept, wait and try again.
    }
    pause.expires_after(kAcceptPause);
    co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
  }
}

}  // namespace

int listen_on_loopback(int port) {
  std::error_code error;
  auto listening = std::make_unique<tcp::acceptor>(io());
  const tcp::endpoint where(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
  listening->open(where.protocol(), error);
  if (!error) listening->set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) listening->bind(where, error);
  if (!error) listening->listen(asio::socket_base::max_listen_connections, error);
  if (error) return -1;
  const int bound = listening->local_endpoint(error).port();
  if (error) return -1;
  acceptor() = std::move(listening);
  return bound;
}

void serve_forever(const Handler& handler) {
  asio::co_spawn(io(), accept_forever(handler), [](const std::exception_ptr&) {});
  // A few workers answer connections side by side; the first request of a page is not held up
  // by a large file another connection is being sent. Workers that cannot start are done without.
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < kWorkers; ++i) {
    try {
      workers.emplace_back([] {
        while (true) {
          try {
            io().run();
            return;
          } catch (const std::exception&) {
          }
        }
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  while (true) {
    try {
      io().run();
    } catch (const std::exception&) {
    }
  }
}

}  // namespace quenlor::serve
