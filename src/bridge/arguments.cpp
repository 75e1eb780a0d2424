/*
 * Reads single arguments through one lookup that gives null both for a missing key and for
 * arguments that are no object. The readers differ in their answer to that: an error text, null or
 * a fallback.
 */
#include "bridge/arguments.hpp"

namespace quenlor::bridge {

namespace {

const nlohmann::json* find_argument(const nlohmann::json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto value = args.find(std::string(key));
  // Points into `args`, so it is valid only while `args` lives unchanged.
  return value == args.end() ? nullptr : &*value;
}

}  // namespace

Result<std::string> string_argument(const nlohmann::json& args, std::string_view key, std::string_view command) {
  const std::string name(key);
  const auto* value = find_argument(args, key);
  if (!value) {
    return Failure{"invalid args `" + name + "` for command `" + std::string(command) + "`: command " +
                   std::string(command) + " missing required key " + name};
  }
  // A key holding JSON null was found, so {"url": null} fails here with "invalid type: null",
  // while {} fails above as missing.
  if (!value->is_string()) {
    return Failure{"invalid args `" + name + "` for command `" + std::string(command) +
                   "`: invalid type: " + std::string(value->type_name()) + ", expected a string"};
  }
  return value->get<std::string>();
}

const std::string* string_argument_if(const nlohmann::json& args, std::string_view key) {
  const auto* value = find_argument(args, key);
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// An empty string in `args` is returned as it is, not replaced by the fallback.
std::string string_argument_or(const nlohmann::json& args, std::string_view key, std::string fallback) {
  if (const auto* value = string_argument_if(args, key)) return *value;
  return fallback;
}

}  // namespace quenlor::bridge
