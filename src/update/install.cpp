/*
 * Turns verified installer bytes into a program and parameter text, then starts it and ends this
 * process. prepare_installer settles the format, creates a working folder and either unpacks an
 * archive or writes the bytes as one file; the kind of installer found then decides how the
 * command is built. start_and_exit takes that result as a separate step, so nothing is started
 * while preparation can still fail.
 */
#include "update/install.hpp"

#include "platform/folders.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/installer.hpp"
#include "update/files.hpp"
#include "update/installer_args.hpp"
#include "update/unzip.hpp"

#include <algorithm>
#include <cstdlib>

namespace quenlor::update {
namespace {

// The first file of the folder (in name order, so the choice does not depend on the file
// system) whose extension is exactly "exe" or "msi".
std::optional<std::filesystem::path> find_unpacked_installer(const std::filesystem::path& folder) {
  // Only the folder's top level is searched. A folder that cannot be opened gives an empty list
  // and so nullopt, which the caller reports as a missing binary.
  std::vector<std::filesystem::path> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path());
  std::sort(names.begin(), names.end());
  for (const auto& path : names) {
    const auto extension = path.extension();
    if ((extension == ".exe" || extension == ".msi") && std::filesystem::is_regular_file(path, error)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> system_root() { return platform::environment_variable("SYSTEMROOT"); }

}  // namespace

// The signature is not checked here: the bytes must already have passed verify_download.
Result<PreparedInstaller> prepare_installer(std::span<const std::uint8_t> verified, const UpdateRecord& record,
                                            const UpdaterSettings& settings,
                                            const std::vector<std::string>& own_arguments,
                                            const std::filesystem::path& temp_folder) {
  // Recognition comes first so that unknown data fails before a folder is created.
  auto format = recognise_installer(verified);
  if (!format.ok()) return format.error();

  // With app_name "App" and version 31.37.0 the folder name starts with "App-31.37.0-updater-",
  // and an unzipped installer is written as "App-31.37.0-installer.exe" or ".msi".
  const std::string stem = record.app_name + "-" + record.version.to_string();
  auto folder = platform::make_unique_folder(temp_folder, stem + "-updater-");
  if (!folder.ok()) return folder.error();
  PreparedInstaller prepared;
  prepared.working_folder = folder.value();

  std::filesystem::path installer;
  InstallerFormat kind = format.value();
  if (kind == InstallerFormat::Zip) {
    if (auto failure = unpack_zip(verified, prepared.working_folder); !failure.ok()) return failure.error();
    auto found = find_unpacked_installer(prepared.working_folder);
    if (!found) return Failure{"binary for the current target not found in the archive"};
    installer = *found;
    // From here on the kind describes the unpacked file, not the archive, so both routes share the
    // command building below.
    kind = installer.extension() == ".msi" ? InstallerFormat::Msi : InstallerFormat::Nsis;
  } else {
    installer = prepared.working_folder / (stem + "-installer" + (kind == InstallerFormat::Msi ? ".msi" : ".exe"));
    if (auto failure = write_file(installer, verified); !failure.ok()) return failure.error();
  }

  if (kind == InstallerFormat::Msi) {
    // An MSI package is not started itself: msiexec is the program and the package path goes into
    // the parameters. An executable installer is started directly.
    InstallerCommand command = msi_command(platform::path_text(installer), settings.install_mode, own_arguments,
                                           settings.installer_args, system_root());
    prepared.program = command.program;
    prepared.parameters = std::move(command.parameters);
  } else {
    prepared.program = installer;
    prepared.parameters = nsis_parameters(settings.install_mode, own_arguments, settings.installer_args);
  }
  return prepared;
}

Result<void> start_and_exit(const PreparedInstaller& installer, UpdateHost& host) {
  // The start must come before the clean-up: when it fails, the application has to keep running
  // with nothing torn down.
  if (auto failure = platform::start_installer(installer.program, installer.parameters); !failure.ok())
    return failure.error();
  host.clean_up_before_exit();
  host.exit_process(0);
  return {};  // not reached; the compiler cannot see through the virtual call
}

}  // namespace quenlor::update
