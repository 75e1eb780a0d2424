#pragma once
// Runs a script in Node.js (a real script engine) and returns what it wrote to standard output.

#include <string>
#include <string_view>

namespace quenlor::test {

std::string run_node(std::string_view script);

}  // namespace quenlor::test
