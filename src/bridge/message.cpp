/*
 * Turns untrusted page text into JSON values or a Failure. Request bodies and channel messages
 * share read_bounded_json, which checks size, then nesting, then parses; the callers supply the
 * wording for the failure and handle what is special to their form.
 */
#include "bridge/message.hpp"

#include <algorithm>

namespace quenlor::bridge {

namespace {

// `what` names the text in the failures: "the message is …", "the arguments of x are …".
Result<nlohmann::json> read_bounded_json(std::string_view text, const std::string& what) {
  if (text.size() > kMaxMessageBytes) return Failure{what + " too large"};
  // The scan must come before the parse, since it is what keeps deeply nested text from reaching
  // the parser.
  if (json_nesting(text, kMaxNesting) > kMaxNesting) return Failure{what + " nested too deeply"};
  auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Failure{what + " not JSON"};
  return value;
}

}  // namespace

// With limit 1, "[[[1]]]" returns 2 at the second bracket, so a result above the limit means "too
// deep", not the real depth.
std::size_t json_nesting(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;  // the escaped character cannot end the string
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

Result<nlohmann::json> read_arguments(std::string_view body, std::string_view command) {
  if (body.empty()) return nlohmann::json::object();
  return read_bounded_json(body, "the arguments of " + std::string(command) + " are");
}

Result<ChannelMessage> read_channel_message(std::string_view text) {
  auto parsed = read_bounded_json(text, "the message is");
  if (!parsed.ok()) return parsed.error();
  auto& message = parsed.value();
  // A non-object takes end() here, so an array or a number fails just like a missing "cmd".
  const auto cmd = message.is_object() ? message.find("cmd") : message.end();
  if (cmd == message.end() || !cmd->is_string()) return Failure{"the message is not an invocation"};
  ChannelMessage out;
  out.command = cmd->get<std::string>();
  const auto args = message.find("args");
  out.args = args == message.end() ? nlohmann::json::object() : std::move(*args);
  return out;
}

}  // namespace quenlor::bridge
