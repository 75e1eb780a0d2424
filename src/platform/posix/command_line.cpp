#include "platform/installer.hpp"

#include <fstream>
#include <iterator>

namespace quenlor::platform {

std::vector<std::string> own_arguments() {
  // /proc/self/cmdline holds the arguments separated by NUL bytes, the program path first.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace quenlor::platform
