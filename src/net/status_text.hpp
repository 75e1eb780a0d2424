#pragma once

#include <string_view>

namespace quenlor::net {

// The standard reason phrase of an HTTP status code ("Not Found" for 404); empty when unknown.
std::string_view reason_phrase(long status);

}  // namespace quenlor::net
