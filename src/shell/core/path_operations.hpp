#pragma once
// The path module: well-known folders, and joining, normalising and splitting paths as text.

#include "util/result.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quenlor::shell {

// `operation` is one of the "path:*" operations; `app_identifier` names the application's own
// folders ("app_data" and the like).
Result<nlohmann::ordered_json> path_operation(std::string_view operation, const nlohmann::json& args,
                                              const std::string& app_identifier);

}  // namespace quenlor::shell
