#include "net/transfer.hpp"

#include "net/system_proxy.hpp"
#include "net/tls_options.hpp"
#include "util/user_texts.hpp"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstring>

namespace quenlor::net {
namespace {

// What an announced Content-Length may reserve at once; beyond it the buffer grows as bytes
// really arrive, so a server's word costs at most this much.
constexpr std::size_t kMostReserved = std::size_t(256) << 10;

// Other 3xx codes, such as 304, are not in this list, so header_line treats them as final
// responses.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The value of header `name` (lower case, with its colon) in `line`, or nothing.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
  if (line.size() < name.size()) return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char above
    // 127 can be.
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
  }
  std::string_view value = line.substr(name.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
    value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  return value;
}

// Whole seconds are shown as such: 30000 gives "30 s", 1500 gives "1500 ms".
std::string duration_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

}  // namespace

Transfer::Transfer(std::string url, ClientOptions options, TransferEngine::Completion done)
    : url_(std::move(url)), options_(std::move(options)), done_(std::move(done)) {}

Result<std::unique_ptr<Transfer>> Transfer::make(std::string url, ClientOptions options,
                                                 TransferEngine::Completion done) {
  // The object is on the heap before configure runs, because libcurl keeps its address and that of
  // error_buffer_; it must not move afterwards.
  std::unique_ptr<Transfer> transfer(new Transfer(std::move(url), std::move(options), std::move(done)));
  if (auto configured = transfer->configure(); !configured.ok()) return configured.error();
  return transfer;
}

Result<void> Transfer::configure() {
  ensure_curl_initialised();
  const std::string building = "error building the HTTP client for url (" + url_ + "): ";
  headers_.reset(
      curl_slist_append(nullptr, ("Accept: " + (options_.accept.empty() ? "*/*" : options_.accept)).c_str()));
  if (!headers_) return Failure{building + "out of memory"};
  auto extra_ca = options_.extra_ca_pem ? Result<ExtraCa>(ExtraCa{*options_.extra_ca_pem}) : compiled_extra_ca();
  if (!extra_ca.ok()) return Failure{building + extra_ca.error().message};
  extra_ca_ = std::move(extra_ca.value());

  easy_.reset(curl_easy_init());
  if (!easy_) return Failure{building + "out of memory"};
  CURL* h = easy_.get();
  const char* protocols = options_.allow_plain_http ? "http,https" : "https";
  curl_easy_setopt(h, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_.get());
  if (!options_.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, options_.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, options_.accept_invalid_certificates ? 0L : 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, options_.accept_invalid_hostnames ? 0L : 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer_);
  curl_easy_setopt(h, CURLOPT_PRIVATE, this);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  // Less than a byte a second for the whole stall limit ends the transfer, also while the
  // response is awaited. It also makes libcurl look at the transfer every second, which the
  // time limits below rely on.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max<std::int64_t>(1, options_.stall_limit.count())));
  if (options_.response_timeout || options_.body_timeout || options_.rate_floor) {
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  }
  // The system's proxy where it has one (Windows' Internet settings); else libcurl reads the
  // usual environment variables.
  // (libcurl copies the texts.)
  if (const auto proxy = system_proxy_for(url_)) {
    curl_easy_setopt(h, CURLOPT_PROXY, proxy->proxy.c_str());  // empty: direct
    if (!proxy->no_proxy.empty()) curl_easy_setopt(h, CURLOPT_NOPROXY, proxy->no_proxy.c_str());
    if (proxy->logon_credentials) {
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_NEGOTIATE | CURLAUTH_NTLM);
      // An empty name and password make libcurl's SSPI use the logged-on user's credentials.
      curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, ":");
    }
  }
  if (const long ssl_options = tls_ssl_options(); ssl_options != 0) {
    curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, ssl_options);
  }
  if (!extra_ca_.pem.empty()) {
    if (auto installed = install_extra_ca(h, extra_ca_); !installed.ok()) {
      return Failure{building + installed.error().message};
    }
  }
  return {};
}

size_t Transfer::on_header(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  try {
    // Returning a count other than the one delivered makes libcurl end the transfer; abort_reason_
    // then tells finish why.
    return transfer->header_line(std::string_view(data, size * count)) ? size * count : 0;
  } catch (...) {
    transfer->abort_reason_ = "out of memory while reading the response headers";
    return 0;
  }
}

size_t Transfer::on_body(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  try {
    return transfer->body_piece(std::string_view(data, size * count)) ? size * count : 0;
  } catch (...) {
    transfer->abort_reason_ = "out of memory while reading the body";
    return 0;
  }
}

int Transfer::on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  const auto now = Clock::now();
  const ClientOptions& options = transfer->options_;
  if (transfer->below_rate_floor(now)) return 1;
  if (!transfer->headers_done_) {
    if (options.response_timeout && now - transfer->started_ > *options.response_timeout) {
      transfer->timed_out_ = true;
      return 1;
    }
  } else if (options.body_timeout && now - *transfer->headers_done_ > *options.body_timeout) {
    transfer->timed_out_ = true;
    return 1;
  }
  return 0;
}

bool Transfer::below_rate_floor(Clock::time_point now) {
  if (!options_.rate_floor || now - window_started_ < options_.rate_floor->window) return false;
  const auto& floor = *options_.rate_floor;
  const auto seconds = static_cast<std::size_t>(floor.window.count());
  if (received_ - received_at_window_ < floor.bytes_per_second * seconds) {
    too_slow_ = true;
    abort_reason_ =
        "the transfer was slower than " + size_text(floor.bytes_per_second) + "/s over " + duration_text(floor.window);
    return true;
  }
  window_started_ = now;
  received_at_window_ = received_;
  return false;
}

bool Transfer::header_line(std::string_view line) {
  received_ += line.size();
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  // Interim (1xx) and redirect responses are not the response yet; libcurl drops their bodies.
  const bool final_response = status >= 200 && !is_redirect(status);
  if (line == "\r\n" || line == "\n") {
    if (final_response) {
      answered_ = true;
      headers_done_ = Clock::now();
    }
    return true;
  }
  if (!final_response) return true;
  const auto value = header_value(line, "content-length:");
  if (!value) return true;
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
  if (error != std::errc{} || end != value->data() + value->size()) return true;
  if (length > options_.max_body) {
    answered_ = true;  // the status is in; what fails is its body
    abort_reason_ = "the body is larger than " + size_text(options_.max_body);
    return false;
  }
  body_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, kMostReserved)));
  return true;
}

bool Transfer::body_piece(std::string_view piece) {
  received_ += piece.size();
  if (piece.size() > options_.max_body - std::min(body_.size(), options_.max_body)) {
    abort_reason_ = "the body is larger than " + size_text(options_.max_body);
    return false;
  }
  body_.append(piece);
  return true;
}

Result<Response> Transfer::finish(CURLcode code) {
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  if (code == CURLE_OK) return Response{status, std::move(body_), std::nullopt};

  std::string reason;
  if (abort_reason_) {
    reason = *abort_reason_;
  } else if (timed_out_) {
    reason = "operation timed out: " + (headers_done_
                                            ? "the body did not arrive within " + duration_text(*options_.body_timeout)
                                            : "no response within " + duration_text(*options_.response_timeout));
  } else if (code == CURLE_OPERATION_TIMEDOUT && std::strncmp(error_buffer_, "Operation too slow", 18) == 0) {
    reason = "the transfer stalled: nothing arrived for " + duration_text(options_.stall_limit);
  } else {
    reason = error_buffer_[0] != '\0' ? std::string(error_buffer_) : std::string(curl_easy_strerror(code));
  }
  // The reader's own words first for the one limit that a slow connection, not a fault, meets.
  const std::string said = too_slow_ ? std::string(texts::kDownloadTooSlow) + "：连续 " +
                                           std::to_string(options_.rate_floor->window.count()) + " 秒平均每秒不到 " +
                                           size_text(options_.rate_floor->bytes_per_second) + "。"
                                     : std::string();
  if (answered_) {
    return Response{status, std::move(body_),
                    Failure{said + "error reading the response body from url (" + url_ + "): " + reason}};
  }
  return Failure{said + "error sending request for url (" + url_ + "): " + reason};
}

}  // namespace quenlor::net
