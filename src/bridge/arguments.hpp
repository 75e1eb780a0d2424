#pragma once
// Reading one argument of an invocation. Pages send any JSON as arguments, so every read allows
// for a missing key, a value of another type and arguments that are not an object at all.

#include "util/result.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quenlor::bridge {

// The argument `key` of `command` as a string; the shell's argument error otherwise, which
// names both.
Result<std::string> string_argument(const nlohmann::json& args, std::string_view key, std::string_view command);

// The argument `key` as a string held in `args`, or null when it is missing or not a string.
const std::string* string_argument_if(const nlohmann::json& args, std::string_view key);

// The argument `key` as a string, or `fallback` when it is missing or not a string: for the
// shell's own operations, whose checks of the value name the fault themselves.
std::string string_argument_or(const nlohmann::json& args, std::string_view key, std::string fallback = {});

}  // namespace quenlor::bridge
