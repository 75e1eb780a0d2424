// A stand-in for an installer: writes the arguments it was started with, one a line, to the
// file named by its first argument, then a last line "done". Tests start it through the
// platform layer and read what it saw.
#include "platform/files.hpp"
#include "platform/installer.hpp"

#include <filesystem>
#include <string>

int main() {
  const auto arguments = quenlor::platform::own_arguments();
  if (arguments.empty()) return 2;
  std::string text;
  for (std::size_t i = 1; i < arguments.size(); ++i)
    text += arguments[i] + "\n";
  text += "done\n";
  const std::filesystem::path target(reinterpret_cast<const char8_t*>(arguments[0].c_str()));
  const auto temporary = std::filesystem::path(target).concat(".part");
  {
    auto file = quenlor::platform::open_file(temporary, "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) return 1;
  }
  std::error_code error;
  std::filesystem::rename(temporary, target, error);  // whole or not at all, for the waiting test
  return error ? 1 : 0;
}
