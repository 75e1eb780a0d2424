/*
 * Writes downloaded bytes to disk and chooses the file name for a desktop copy. On Linux the name
 * follows from the content of the bytes, and its suffix later tells desktop_copy_is_program
 * whether the copy is itself the program.
 */
#include "update/files.hpp"

#include "update/linux_install.hpp"
#include "platform/files.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace quenlor::update {

Result<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const auto failure = [&path] {
    return Failure{"cannot write " + platform::path_text(path) + ": " +
                   std::error_code(errno, std::generic_category()).message()};
  };
  platform::File file = platform::open_file(path, "wb");
  if (!file) return failure();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return failure();
  // Buffered data may reach the disk only at the close, so a full disk can first show here.
  // release() gives up ownership so that the file is not closed a second time.
  if (std::fclose(file.release()) != 0) return failure();
  return {};
}

namespace {

// Shared by the naming and the test below, which must agree on it.
constexpr std::string_view kPortableSuffix = "-portable";

// Debian's name for a processor family.
std::string debian_arch(std::string_view arch) {
  if (arch == "x86_64") return "amd64";
  if (arch == "aarch64") return "arm64";
  return std::string(arch);
}

}  // namespace

std::string desktop_copy_name(std::string_view target, std::string_view arch, const std::string& version,
                              std::span<const std::uint8_t> bytes) {
  std::string windows_name = "Quenlor_" + version + "_x64-setup.exe";
  if (target != "linux") return windows_name;
  const auto kind = recognise_linux_update(bytes);
  if (kind.ok()) {
    // For aarch64 and version 1.2.3 a package becomes "Quenlor_1.2.3_arm64.deb"; the portable form
    // keeps the original name, "Quenlor_1.2.3_aarch64-portable".
    if (kind.value() == LinuxUpdateFile::DebianPackage) return "Quenlor_" + version + "_" + debian_arch(arch) + ".deb";
    return "Quenlor_" + version + "_" + std::string(arch) + std::string(kPortableSuffix);
  }
  return windows_name;
}

bool desktop_copy_is_program(std::string_view name) { return name.ends_with(kPortableSuffix); }

}  // namespace quenlor::update
