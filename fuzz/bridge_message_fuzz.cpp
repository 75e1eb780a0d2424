// libFuzzer target: the two forms in which a page's call reaches the bridge. The first byte
// picks the form; the rest is what the page sent.
//   even: a channel message (after the channel token): an object {"cmd": "...", "args": ...};
//   odd:  the body of a scheme request: the arguments themselves.
// Each is read the way the window shell reads it (nlohmann::json, no exceptions), turned into
// an invocation, and its arguments written back out as an answer would be.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/invocation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  quenlor::bridge::Invocation invocation;
  if ((data[0] & 1) == 0) {
    auto message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) return 0;
    invocation.command = message["cmd"].get<std::string>();
    invocation.args = message.contains("args") ? std::move(message["args"]) : nlohmann::json::object();
  } else {
    auto args = nlohmann::json::parse(text, nullptr, false);
    if (args.is_discarded()) return 0;
    invocation.command = "cmd";
    invocation.args = std::move(args);
  }
  const auto answer = nlohmann::ordered_json(invocation.args).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (answer.empty()) std::abort();
  (void)quenlor::bridge::not_allowed_message(invocation.command);
  return 0;
}
