#pragma once
// Names for files a program keeps beside others for a while.

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace quenlor::platform {

// A name in `folder` made of `stem` and six random letters, beginning with "." so that file
// managers hide it ("." + stem + "-k3v9qa"); the file is then created exclusively.
inline std::filesystem::path hidden_name(const std::filesystem::path& folder, const std::string& stem) {
  static thread_local std::mt19937 random{std::random_device{}()};
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, 'x');
  for (char& c : suffix)
    c = kLetters[random() % kLetters.size()];
  return folder / ("." + stem + "-" + suffix);
}

}  // namespace quenlor::platform
