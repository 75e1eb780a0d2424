#pragma once

#include <string>
#include <string_view>

namespace quenlor::util {

// Every "%" followed by two hexadecimal digits becomes that byte; any other "%" stays, and
// "+" stays "+". The result is bytes, not necessarily UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace quenlor::util
