// libFuzzer target: the two forms in which a page's call reaches the bridge. The first byte
// picks the form; the rest is what the page sent.
//   even: a channel message (after the channel token): an object {"cmd": "...", "args": ...};
//   odd:  the body of a scheme request: the arguments themselves.
// Each is read as the shell core reads it; a refusal is a text, an answer can be written back out.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bridge/message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  nlohmann::json args;
  if ((data[0] & 1) == 0) {
    auto message = quenlor::bridge::read_channel_message(text);
    if (!message.ok()) {
      if (message.error().message.empty()) std::abort();
      return 0;
    }
    args = std::move(message.value().args);
  } else {
    auto read = quenlor::bridge::read_arguments(text, "cmd");
    if (!read.ok()) {
      if (read.error().message.empty()) std::abort();
      return 0;
    }
    args = std::move(read.value());
  }
  const auto answer = nlohmann::ordered_json(args).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (answer.empty()) std::abort();
  return 0;
}
