// A stand-in for a program the reader starts (an installer, pkexec, the next version): writes
// the descriptors it was started with, one a line, to the file named by its first argument.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  DIR* listing = opendir("/proc/self/fd");
  if (listing == nullptr) return 1;
  std::set<int> open;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const int fd = std::atoi(name.c_str());
    if (fd != dirfd(listing)) open.insert(fd);
  }
  closedir(listing);
  std::string text;
  for (const int fd : open)
    text += std::to_string(fd) + "\n";
  const std::filesystem::path target = argv[1];
  const auto temporary = std::filesystem::path(target).concat(".part");
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return 1;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) return 1;
  std::error_code error;
  std::filesystem::rename(temporary, target, error);  // whole or not at all, for the waiting test
  return error ? 1 : 0;
}
