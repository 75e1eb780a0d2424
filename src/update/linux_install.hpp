#pragma once
// Installing a verified update on Linux. A self-contained ("portable") copy puts the new program
// in place of its own file and restarts into it; a copy installed from a Debian package hands
// the new package to the system's package installer and ends, as after starting an installer.

#include "update/host.hpp"
#include "update/update_check.hpp"
#include "util/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quenlor::update {

enum class LinuxUpdateFile {
  DebianPackage,  // an ar archive whose first member is "debian-binary"
  Program,        // an ELF executable for the processor family this program was built for
};

// What a downloaded update file is, by its first bytes; "invalid updater binary format" for
// anything else.
Result<LinuxUpdateFile> recognise_linux_update(std::span<const std::uint8_t> bytes);

struct LinuxInstallSettings {
  std::filesystem::path running_program;   // the file a portable update replaces
  std::vector<std::string> own_arguments;  // handed to the new version when it starts
  // How long the new version has to show its first page; until then the old program stays
  // beside it, and a new version that has not shown it by then is ended and the old one put back.
  std::chrono::milliseconds confirm_limit{60000};
  // The program (and its first arguments) that is handed the package's path. Empty: pkexec runs
  // apt-get to install it, and the reader is started again once apt-get has finished.
  std::vector<std::string> package_installer;
};

// The running program's file, its arguments and the build's package installer.
LinuxInstallSettings running_linux_install_settings(std::vector<std::string> own_arguments);

// Portable copies: the verified program replaces the running one's file and is started, with a
// start marker beside it (update/start_marker.hpp) that only the new version's first shown page
// confirms; then the old file is dropped, the shell's clean-up step runs and this process ends
// with status 0. A new version that ends before that (at once, or in a crash seconds later), or
// that has not shown its page within `confirm_limit` (it is ended then), gets the old file put
// back; that failure is returned and this process keeps running.
Result<void> install_program_update(std::span<const std::uint8_t> verified, const LinuxInstallSettings& settings,
                                    UpdateHost& host);

// Debian-packaged copies: the verified package is written into a fresh working folder under
// `temp_folder` and handed to the package installer; once that has started the shell's clean-up
// step runs and this process ends with status 0. A failure is returned and this process keeps
// running.
Result<void> install_package_update(std::span<const std::uint8_t> verified, const UpdateRecord& record,
                                    const LinuxInstallSettings& settings, const std::filesystem::path& temp_folder,
                                    UpdateHost& host);

}  // namespace quenlor::update
