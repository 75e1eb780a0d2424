#pragma once
// One call from a page through the page bridge: what was asked, who asked (as the shell saw it,
// never as the page said), and the responder that settles the page's promise.

#include "util/result.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace quenlor::bridge {

// The caller as the window shell knows it: the window and web view the call came through, the
// origin of the document the web view shows, and the origin the request itself carried.
struct Caller {
  std::string window_label;
  std::string webview_label;
  std::string page_origin;
  std::string request_origin;
};

// Settles the page's promise exactly once, from any thread. A responder dropped without an
// answer rejects the promise, so no page waits forever.
class Responder {
 public:
  using Settle = std::function<void(Result<nlohmann::ordered_json>)>;

  Responder() = default;
  explicit Responder(Settle settle);
  Responder(Responder&& other) noexcept;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(nlohmann::ordered_json value);
  void reject(std::string message);
  void settle(Result<nlohmann::ordered_json> outcome);
  bool settled() const { return !settle_; }

 private:
  Settle settle_;
};

struct Invocation {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  Caller caller;
  Responder responder;
};

// The rejection texts of the command surface.
std::string not_found_message(std::string_view command);
std::string not_allowed_message(std::string_view command);

}  // namespace quenlor::bridge
