#pragma once
// Reading a JSON text that came from outside (an update server's manifest) without ever
// throwing: any failure is one plain sentence, never the library's own wording.

#include "util/result.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace quenlor::update {

// Nesting past this depth is refused: a manifest is a few levels deep, and deeper values would
// make later copies and writes recurse without bound.
inline constexpr int kMaxJsonDepth = 128;

// The value of `text`, or why it is not one: "number out of range at line 1 column 40",
// "unexpected end of the text at line 3 column 1", "not valid JSON at line 1 column 2",
// "nesting deeper than 128 levels".
Result<nlohmann::json> read_json_text(std::string_view text);

}  // namespace quenlor::update
