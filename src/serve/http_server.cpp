#include "http_server.hpp"

#include "site/resolver.hpp"

#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <istream>
#include <memory>
#include <optional>
#include <thread>

namespace quenlor::serve {
namespace {

constexpr std::size_t kMaxHead = 64 * 1024;  // request line and headers

asio::io_context& io() {
  static asio::io_context context;
  return context;
}

std::unique_ptr<asio::ip::tcp::acceptor>& acceptor() {
  static std::unique_ptr<asio::ip::tcp::acceptor> listening;
  return listening;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return std::string(text);
}

struct Head {
  Request request;
  bool http10 = false;
  bool wants_close = false;
  bool wants_keep_alive = false;
  bool chunked = false;
  std::optional<std::uint64_t> length;
};

// Parses the head in `text` (without its blank line); nothing when it is not a request.
std::optional<Head> parse_head(std::string_view text) {
  Head head;
  const auto line_end = text.find("\r\n");
  const std::string_view line = text.substr(0, line_end);
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  if (first == std::string_view::npos || first == last || first == 0) return std::nullopt;
  head.request.method = std::string(line.substr(0, first));
  head.request.target = std::string(line.substr(first + 1, last - first - 1));
  const std::string_view version = line.substr(last + 1);
  if (!version.starts_with("HTTP/1.") || head.request.target.empty()) return std::nullopt;
  head.http10 = version == "HTTP/1.0";
  std::size_t at = line_end == std::string_view::npos ? text.size() : line_end + 2;
  while (at < text.size()) {
    auto end = text.find("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view header = text.substr(at, end - at);
    at = end + 2;
    const auto colon = header.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = lower(trimmed(header.substr(0, colon)));
    const std::string value = lower(trimmed(header.substr(colon + 1)));
    if (name == "content-length") {
      std::uint64_t length = 0;
      const auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      if (error != std::errc{} || ptr != value.data() + value.size()) return std::nullopt;
      head.length = length;
    } else if (name == "transfer-encoding") {
      head.chunked = value.find("chunked") != std::string::npos;
    } else if (name == "connection") {
      head.wants_close = value.find("close") != std::string::npos;
      head.wants_keep_alive = value.find("keep-alive") != std::string::npos;
    }
  }
  return head;
}

// Reads and drops `count` bytes, taking first what is already buffered.
bool skip(asio::ip::tcp::socket& socket, asio::streambuf& buffer, std::uint64_t count) {
  const std::size_t buffered = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count));
  buffer.consume(buffered);
  count -= buffered;
  char sink[16 * 1024];
  std::error_code error;
  while (count > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof(sink)));
    const std::size_t got = socket.read_some(asio::buffer(sink, want), error);
    if (error) return false;
    count -= got;
  }
  return true;
}

// Reads one line (up to CRLF) of a chunked body.
std::optional<std::string> read_line(asio::ip::tcp::socket& socket, asio::streambuf& buffer) {
  std::error_code error;
  const std::size_t size = asio::read_until(socket, buffer, "\r\n", error);
  if (error) return std::nullopt;
  std::string line(asio::buffers_begin(buffer.data()),
                   asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(size - 2));
  buffer.consume(size);
  return line;
}

bool skip_chunked(asio::ip::tcp::socket& socket, asio::streambuf& buffer) {
  while (true) {
    const auto size_line = read_line(socket, buffer);
    if (!size_line) return false;
    std::uint64_t size = 0;
    const auto [ptr, error] = std::from_chars(size_line->data(), size_line->data() + size_line->size(), size, 16);
    if (error != std::errc{}) return false;
    if (size == 0) break;
    if (!skip(socket, buffer, size + 2)) return false;  // the data and its CRLF
  }
  // Trailers, up to the empty line.
  while (true) {
    const auto trailer = read_line(socket, buffer);
    if (!trailer) return false;
    if (trailer->empty()) return true;
  }
}

bool send_answer(asio::ip::tcp::socket& socket, const std::string& method, const Answer& answer, bool keep_alive) {
  std::string head =
      "HTTP/1.1 " + std::to_string(answer.status) + " " + std::string(site::reason_phrase(answer.status)) + "\r\n";
  for (const auto& [name, value] : answer.headers)
    head += name + ": " + value + "\r\n";
  head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  std::error_code error;
  asio::write(socket, asio::buffer(head), error);
  if (!error && method != "HEAD") asio::write(socket, asio::buffer(answer.body), error);
  return !error;
}

void serve_connection(asio::ip::tcp::socket socket, const Handler& handler) {
  asio::streambuf buffer(kMaxHead);
  while (true) {
    std::error_code error;
    const std::size_t size = asio::read_until(socket, buffer, "\r\n\r\n", error);
    if (error) return;  // closed, or a head too long to be a request
    const std::string text(asio::buffers_begin(buffer.data()),
                           asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(size - 4));
    buffer.consume(size);
    const auto head = parse_head(text);
    if (!head) {
      send_answer(socket, "GET", Answer{400, {{"Content-Type", "text/plain"}}, {}}, false);
      return;
    }
    // A request says whether it has a body; one that announces none has none to wait for.
    const bool skipped = head->chunked ? skip_chunked(socket, buffer) : skip(socket, buffer, head->length.value_or(0));
    if (!skipped) return;
    const bool keep_alive = !head->wants_close && (!head->http10 || head->wants_keep_alive);
    if (!send_answer(socket, head->request.method, handler(head->request), keep_alive) || !keep_alive) return;
  }
}

}  // namespace

int listen_on_loopback(int port) {
  std::error_code error;
  auto listening = std::make_unique<asio::ip::tcp::acceptor>(io());
  const asio::ip::tcp::endpoint where(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
  listening->open(where.protocol(), error);
  if (!error) listening->set_option(asio::ip::tcp::acceptor::reuse_address(true), error);
  if (!error) listening->bind(where, error);
  if (!error) listening->listen(asio::socket_base::max_listen_connections, error);
  if (error) return -1;
  const int bound = listening->local_endpoint(error).port();
  if (error) return -1;
  acceptor() = std::move(listening);
  return bound;
}

void serve_forever(const Handler& handler) {
  while (true) {
    std::error_code error;
    asio::ip::tcp::socket socket(io());
    acceptor()->accept(socket, error);
    if (error) continue;
    // One thread a connection: a browser opens a handful, and a slow one holds up no other.
    std::thread([connection = std::move(socket), &handler]() mutable {
      try {
        serve_connection(std::move(connection), handler);
      } catch (const std::exception&) {
        // The connection ends; the server goes on.
      }
    }).detach();
  }
}

}  // namespace quenlor::serve
