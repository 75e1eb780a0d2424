#pragma once
// Reading what a page sends through the bridge: the channel message {"cmd": …, "args": …} and the
// arguments body of a bridge-scheme request. Both come from page scripts, so both are bounded in
// size and nesting before the JSON parser sees them, and every failure is a clear text.

#include "util/result.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace quenlor::bridge {

// A message larger than any invocation of the site needs is refused unread.
inline constexpr std::size_t kMaxMessageBytes = 64u << 20;  // 64 MiB
// Arguments nested deeper than this are refused: no command reads past the second level, and a
// bound keeps copying and freeing the value cheap.
inline constexpr std::size_t kMaxNesting = 64;

struct ChannelMessage {
  std::string command;
  nlohmann::json args;  // an object, or whatever the page sent as "args"
};

// The arguments of `command` sent as a request body; an empty body is an empty object.
Result<nlohmann::json> read_arguments(std::string_view body, std::string_view command);

// A channel message: a JSON object with a string "cmd" and optional "args".
Result<ChannelMessage> read_channel_message(std::string_view text);

// The deepest nesting of arrays and objects in a JSON text (strings are skipped correctly),
// counted without parsing; stops counting at `limit` + 1.
std::size_t json_nesting(std::string_view text, std::size_t limit);

}  // namespace quenlor::bridge
