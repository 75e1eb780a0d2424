#pragma once
// HTTPS GETs over libcurl's multi interface, driven by an Asio executor: a transfer that waits
// on the network holds no thread. Certificates and host names are checked against the system's
// trusted roots (plus the build's extra CA, if any); the proxy comes from the usual environment
// variables (https_proxy, all_proxy, no_proxy); redirects are followed over the allowed schemes
// only. Every transfer makes its own connection: nothing is shared or reused.

#include "util/result.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quenlor::net {

struct ClientOptions {
  std::string user_agent;  // empty: no User-Agent header
  std::string accept;      // empty: "*/*"
  // Limits: until the response's status line and headers have arrived, and then for the
  // whole body. Absent: no limit.
  std::optional<std::chrono::milliseconds> response_timeout;
  std::optional<std::chrono::milliseconds> body_timeout;
  // The most body a response may carry; a longer body (or a longer announced length) ends the
  // transfer. An announced length is believed only this far and never reserved beyond a
  // modest size.
  std::size_t max_body = std::size_t(1) << 20;
  // A transfer that receives nothing for this long ends, whatever else is set: a server that
  // stops sending holds nothing for ever.
  std::chrono::seconds stall_limit{60};
  // A floor on the average rate, for transfers that may take long but must not be held for
  // ever: a transfer that receives less than `bytes_per_second` on average over any `window`
  // of its run (counted from its start, window after window) ends. Absent: only the stall limit.
  struct RateFloor {
    std::size_t bytes_per_second = 0;
    std::chrono::seconds window{60};
  };
  std::optional<RateFloor> rate_floor;
  // The safety switches; all off unless a setting turns them on.
  bool allow_plain_http = false;
  bool accept_invalid_certificates = false;
  bool accept_invalid_hostnames = false;
  // PEM text of CA certificates trusted in addition to the system roots. Absent: the CA file
  // compiled into this build (none in a release build).
  std::optional<std::string> extra_ca_pem;
};

struct Response {
  long status = 0;
  std::string body;
  // Set when the status had arrived but the body then broke off, stalled, ran out of time or
  // passed its limit; `body` holds what came before. The text names the URL.
  std::optional<Failure> body_failure;
  bool is_success() const { return status >= 200 && status <= 299; }
};

// Runs transfers on one executor (the runtime's, or a test's own context). Every call to
// libcurl happens on the engine's strand; completions are posted to the executor. Destroy it
// only once its context no longer runs (the runtime's engine is never destroyed).
class TransferEngine {
 public:
  using Completion = std::function<void(Result<Response>)>;

  explicit TransferEngine(const asio::any_io_executor& executor);
  ~TransferEngine();
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  // Starts one GET of `url` and returns at once; `done` runs exactly once, on the executor. A
  // failure before any status arrived (no connection, TLS, time limit, stall) is a Failure;
  // any status is a Response.
  void start(std::string url, ClientOptions options, Completion done);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The same GET as a coroutine step: `co_await http_get(engine, url, options)`.
asio::awaitable<Result<Response>> http_get(TransferEngine& engine, std::string url, ClientOptions options);

// "HTTP status 404 Not Found for url (…)": the text for a response outside 200–299.
std::string status_error_text(long status, const std::string& url);

// "1 MiB", "512 KiB", "1000 bytes": a size as the limits' messages give it.
std::string size_text(std::size_t bytes);

}  // namespace quenlor::net
