#pragma once
// One GET on its own libcurl easy handle: the options set on it, what its callbacks collect,
// and the answer made from how it ended. The engine drives it; nothing here blocks.

#include "net/curl_handles.hpp"
#include "net/extra_ca.hpp"
#include "net/http_client.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace quenlor::net {

class Transfer {
 public:
  // Builds the handle; a failure is the client's "error building" text.
  static Result<std::unique_ptr<Transfer>> make(std::string url, ClientOptions options,
                                                TransferEngine::Completion done);

  CURL* handle() const { return easy_.get(); }
  // The answer for the way libcurl ended the transfer.
  Result<Response> finish(CURLcode code);
  TransferEngine::Completion take_completion() { return std::move(done_); }

 private:
  using Clock = std::chrono::steady_clock;

  Transfer(std::string url, ClientOptions options, TransferEngine::Completion done);
  Result<void> configure();

  // libcurl's callbacks: they never throw (a C frame is between them and any handler).
  static size_t on_header(char* data, size_t size, size_t count, void* user) noexcept;
  static size_t on_body(char* data, size_t size, size_t count, void* user) noexcept;
  static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept;
  bool header_line(std::string_view line);
  bool below_rate_floor(Clock::time_point now);
  bool body_piece(std::string_view piece);

  std::string url_;
  ClientOptions options_;
  TransferEngine::Completion done_;
  ExtraCa extra_ca_;  // referenced by the handle's TLS set-up
  CurlSlist headers_;
  CurlEasy easy_;
  char error_buffer_[CURL_ERROR_SIZE] = {};
  std::string body_;
  Clock::time_point started_ = Clock::now();
  // The final response's status line has arrived: from here on, a failure is the body's.
  bool answered_ = false;
  std::optional<Clock::time_point> headers_done_;
  bool timed_out_ = false;
  // The rate floor's window: when it began and how much had arrived by then.
  Clock::time_point window_started_ = started_;
  std::size_t received_ = 0;
  std::size_t received_at_window_ = 0;
  bool too_slow_ = false;
  std::optional<std::string> abort_reason_;  // our own reason for ending it (a limit)
};

}  // namespace quenlor::net
