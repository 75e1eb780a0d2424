/*
 * Performs one GET with a libcurl easy handle, blocking the calling thread until it ends. http_get
 * sets the handle up and runs it; meanwhile the callbacks collect the body, note when the final
 * headers are complete and stop the transfer when a time limit passes. They share one Transfer on
 * http_get's stack, which also tells the error path whether the failure came before or during the
 * body.
 */
#include "net/http_client.hpp"

#include "net/curl_handles.hpp"
#include "net/extra_ca.hpp"
#include "net/status_text.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>

namespace quenlor::net {
namespace {

using Clock = std::chrono::steady_clock;

// State reached through the callbacks' user pointers, so it must stay at one address while the
// transfer runs.
struct Transfer {
  CURL* handle = nullptr;
  const ClientOptions* options = nullptr;
  std::string body;
  Clock::time_point started;
  // Also marks the phase: while empty the response limit applies, afterwards the body limit,
  // counted from this moment.
  std::optional<Clock::time_point> headers_done;  // the final response's headers are complete
  bool timed_out = false;
};

// 304 is not listed, so the end of its headers counts as the final response.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Reserves room for a body whose Content-Length is announced, so a large download grows the
// buffer once instead of doubling it (bounded, since the header is the server's word).
void reserve_for(Transfer& transfer, std::string_view line) {
  constexpr std::string_view kName = "content-length:";
  if (line.size() <= kName.size()) return;
  std::string lower(line.substr(0, kName.size()));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower != kName) return;
  std::string_view value = line.substr(kName.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  std::uint64_t length = 0;
  // Parsing stops at the first non-digit, so the trailing line break does no harm.
  // "Content-Length: 5000000000" reserves 1 GiB, the cap; a value that is no number or overflows
  // reserves nothing, and the body simply grows as it arrives.
  if (std::from_chars(value.data(), value.data() + value.size(), length).ec != std::errc{}) return;
  constexpr std::uint64_t kMaxReserve = 1ULL << 30;
  transfer.body.reserve(static_cast<std::size_t>(std::min(length, kMaxReserve)));
}

// Receives one header line per call, for interim and redirect responses too; the blank line closes
// each block. Returning a count other than the one given would make libcurl abort.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
    // Interim (1xx) and followed redirect responses are not the response yet.
    if (status >= 200 && !is_redirect(status)) transfer->headers_done = Clock::now();
  } else {
    reserve_for(*transfer, line);
  }
  return size * count;
}

// The body arrives in pieces of arbitrary size and may contain zero bytes, hence the append by
// length.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->body.append(data, size * count);
  return size * count;
}

// libcurl calls this about once a second even while idle, which is fine enough for the
// limits we set (tens of seconds).
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  const auto now = Clock::now();
  const ClientOptions& options = *transfer->options;
  // With limits of 30 s and 120 s, headers complete at 5 s let the body run until 125 s: the
  // second limit does not include the first. A non-zero return makes libcurl abort, and timed_out
  // records that the cause was a limit.
  if (!transfer->headers_done) {
    if (options.response_timeout && now - transfer->started > *options.response_timeout) {
      transfer->timed_out = true;
      return 1;
    }
  } else if (options.body_timeout && now - *transfer->headers_done > *options.body_timeout) {
    transfer->timed_out = true;
    return 1;
  }
  return 0;
}

// 30000 ms reads "30 s", while 1500 ms stays "1500 ms" so that no fraction is lost.
std::string seconds_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

}  // namespace

void ensure_curl_initialised() {
  // Concurrent first callers wait here until the set-up has finished.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string status_error_text(long status, const std::string& url) {
  std::string code = std::to_string(status);
  const std::string_view phrase = reason_phrase(status);
  // A status without a known phrase is given as the bare number.
  if (!phrase.empty()) code += " " + std::string(phrase);
  return "HTTP status " + code + " for url (" + url + ")";
}

// A completed exchange is a Response whatever its status, so callers must check for 404 and the
// like. A transfer that breaks off is a Failure, and the part of the body already received is
// dropped.
Result<Response> http_get(const std::string& url, const ClientOptions& options) {
  ensure_curl_initialised();
  const std::string building = "error building the HTTP client for url (" + url + "): ";
  // Everything the handle points at is declared first, so it outlives the handle.
  Transfer transfer;
  transfer.options = &options;
  char error_buffer[CURL_ERROR_SIZE] = {};
  // libcurl copies the string, so the temporary may go, but the list itself must last until the
  // transfer ends.
  CurlSlist headers(curl_slist_append(nullptr, ("Accept: " + (options.accept.empty() ? "*/*" : options.accept)).c_str()));
  if (!headers) return Failure{building + "out of memory"};
  // A PEM text in the options replaces the build's CA file; an empty one means no extra CA at all.
  Result<ExtraCa> extra_ca_read = options.extra_ca_pem ? Result<ExtraCa>{ExtraCa{*options.extra_ca_pem}}
                                                       : compiled_extra_ca();
  if (!extra_ca_read.ok()) return Failure{building + extra_ca_read.error().message};
  const ExtraCa& extra_ca = extra_ca_read.value();

  CurlEasy easy(curl_easy_init());
  if (!easy) return Failure{building + "out of memory"};
  CURL* h = easy.get();
  transfer.handle = h;
  const char* protocols = options.allow_plain_http ? "http,https" : "https";

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  // Redirects have their own scheme list. Without this line an https address could redirect to
  // plain http even when that is not allowed.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (!options.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, options.accept_invalid_certificates ? 0L : 1L);
  // The value 2 makes libcurl require that the certificate names the host. This is separate from
  // the chain check above, so each can be switched off alone.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, options.accept_invalid_hostnames ? 0L : 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // several threads may run transfers
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  if (options.response_timeout || options.body_timeout) {
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // libcurl leaves the progress callback uncalled unless this is 0, and then neither time limit
    // would take effect.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  }
  if (!extra_ca.pem.empty()) {
    // A failure ends the request before anything is sent, instead of going on with the system
    // roots alone.
    if (auto failure = install_extra_ca(h, extra_ca); !failure.ok()) {
      return Failure{building + failure.error().message};
    }
  }

  // Taken right before the transfer, so set-up time does not count towards the response limit.
  transfer.started = Clock::now();
  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    const bool in_body = transfer.headers_done.has_value();
    std::string reason;
    // on_progress sets timed_out only under a limit that is present, and the phase chosen here is
    // the same one, so the optional read below holds a value.
    if (transfer.timed_out) {
      reason = in_body ? "the body did not arrive within " + seconds_text(*options.body_timeout)
                       : "no response within " + seconds_text(*options.response_timeout);
      reason = "operation timed out: " + reason;
    } else {
      // libcurl does not fill the buffer for every error; the general text for the code then
      // stands in.
      reason = error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
    }
    return Failure{(in_body ? "error reading the response body from url (" : "error sending request for url (") +
                   url + "): " + reason};
  }
  Response response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  // No callback runs once the transfer has returned, so the body can be moved out without a copy.
  response.body = std::move(transfer.body);
  return response;
}

}  // namespace quenlor::net
