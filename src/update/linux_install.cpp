/*
 * Turns update bytes that were already verified into an installed new version, along one of two
 * paths. Both recognise the bytes first and refuse the kind that does not fit how this copy was
 * installed. The program path swaps the executable, starts it and waits for a marker file to
 * vanish, putting the old file back when the start fails. The package path writes a .deb into a
 * new folder and hands it to a detached installer. A success ends with the host's clean-up, then
 * its exit call.
 */
#include "update/linux_install.hpp"

#include "platform/folders.hpp"
#include "platform/program_file.hpp"
#include "update/files.hpp"

#include <algorithm>
#include <string_view>

namespace quenlor::update {
namespace {

constexpr std::string_view kInvalidFormat = "invalid updater binary format";

// e_machine of the ELF header for the processor family of this build.
constexpr unsigned kOwnMachine =
#if defined(__x86_64__)
    62;
#elif defined(__aarch64__)
    183;
#else
    // A real executable names its machine, so on other processor families it does not match 0 and
    // is refused.
    0;
#endif

// The size test must come first, because std::equal reads prefix.size() bytes without looking at
// the end of `bytes`. The cast matters where char is signed.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// pkexec asks for the administrator's consent through the desktop's own authentication dialog
// and runs apt-get, which installs the package with its dependencies as every other Debian
// package is installed; the reader is started again afterwards, whatever apt-get decided.
constexpr std::string_view kPackageScript = "\"$0\" apt-get install --yes -- \"$1\"; exec \"$2\"";

}  // namespace

LinuxInstallSettings running_linux_install_settings(std::vector<std::string> own_arguments) {
  LinuxInstallSettings settings;
  auto program = platform::running_executable();
  // On failure the path stays empty, which install_program_update reports before it touches any
  // file.
  if (program.ok()) settings.running_program = program.value();
  settings.own_arguments = std::move(own_arguments);
  // A test build names a stand-in for the package installer (QUENLOR_DEB_INSTALLER).
  if (std::string_view stand_in = QUENLOR_DEB_INSTALLER; !stand_in.empty()) {
    settings.package_installer = {std::string(stand_in)};
  }
  return settings;
}

// The ELF prefix is written as two literals because a hex escape swallows every hex digit after
// it, and "E" is one. Bytes 18 and 19 hold e_machine, low byte first: 62 and 0 give 62 | (0 << 8)
// = 62. The size test of 20 guards both reads.
Result<LinuxUpdateFile> recognise_linux_update(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, "!<arch>\ndebian-binary")) return LinuxUpdateFile::DebianPackage;
  // 64-bit, little-endian ELF for this machine.
  if (starts_with(bytes,
                  "\x7f"
                  "ELF\x02\x01") &&
      bytes.size() >= 20 && (bytes[18] | (bytes[19] << 8)) == kOwnMachine) {
    return LinuxUpdateFile::Program;
  }
  return Failure{std::string(kInvalidFormat)};
}

Result<void> install_program_update(std::span<const std::uint8_t> verified, const LinuxInstallSettings& settings,
                                    UpdateHost& host) {
  auto kind = recognise_linux_update(verified);
  if (!kind.ok()) return kind.error();
  if (kind.value() != LinuxUpdateFile::Program) {
    return Failure{"this copy was not installed from a package; the update offers a package instead of the program"};
  }
  if (settings.running_program.empty()) return Failure{"cannot find the running program's file to replace it"};
  const auto marker = start_marker(settings.running_program);
  // The marker must exist before the new version starts; written later, it could appear after that
  // version had already tried to remove it, and the start would look unconfirmed.
  if (auto written = write_file(marker, {}); !written.ok()) return written.error();
  auto replaced = platform::replace_program_file(settings.running_program, verified);
  std::error_code ignored;
  if (!replaced.ok()) {
    // Nothing was started that could remove the marker, so it is removed here.
    std::filesystem::remove(marker, ignored);
    return replaced.error();
  }
  const auto& replacement = replaced.value();
  // Only a marker known to be gone confirms the start; an error while looking counts as not yet.
  const auto confirmed = [&marker] {
    std::error_code error;
    return !std::filesystem::exists(marker, error) && !error;
  };
  auto started =
      platform::start_and_watch(settings.running_program, settings.own_arguments, settings.confirm_limit, confirmed);
  // The marker can still be there after a failed start or when the time limit ran out. Removing
  // one that is already gone is no error.
  std::filesystem::remove(marker, ignored);
  if (!started.ok()) {
    if (auto restored = platform::restore_program_file(replacement); !restored.ok()) {
      return Failure{started.error().message + "; " + restored.error().message};
    }
    return Failure{started.error().message + "; the previous version is back in place"};
  }
  // The kept old file is needed by the restore above, so it is dropped only once the start has
  // succeeded.
  platform::drop_kept_program_file(replacement);
  host.clean_up_before_exit();
  host.exit_process(0);
  return {};  // not reached; the compiler cannot see through the virtual call
}

// For "/opt/app/reader" this gives "/opt/app/.reader-update-unconfirmed". The old and new versions
// both compute the path here, so they agree as long as the new one runs from the same file.
std::filesystem::path start_marker(const std::filesystem::path& program) {
  return program.parent_path() / ("." + program.filename().string() + "-update-unconfirmed");
}

void report_started_well() {
  const auto program = platform::running_executable();
  if (!program.ok()) return;
  std::error_code ignored;
  std::filesystem::remove(start_marker(program.value()), ignored);
}

Result<void> install_package_update(std::span<const std::uint8_t> verified, const UpdateRecord& record,
                                    const LinuxInstallSettings& settings, const std::filesystem::path& temp_folder,
                                    UpdateHost& host) {
  auto kind = recognise_linux_update(verified);
  if (!kind.ok()) return kind.error();
  if (kind.value() != LinuxUpdateFile::DebianPackage) {
    return Failure{"this copy was installed from a Debian package; the update offers a bare program instead"};
  }
  std::filesystem::path program;
  std::vector<std::string> arguments;
  if (settings.package_installer.empty()) {
    const auto pkexec = platform::find_on_path("pkexec");
    if (!pkexec) {
      return Failure{
          "pkexec is not installed, so the package cannot be handed to apt-get; install the update "
          "from the copy on the desktop"};
    }
    program = "/bin/sh";
    // After "-c" and the script, sh numbers the remaining arguments from $0: pkexec, then the
    // package, then the program to start again. Passing paths this way keeps spaces in them from
    // being parsed as shell code.
    arguments = {"-c", std::string(kPackageScript), pkexec->string()};
  } else {
    program = settings.package_installer.front();
    arguments.assign(settings.package_installer.begin() + 1, settings.package_installer.end());
  }

  const std::string stem = record.app_name + "-" + record.version.to_string();
  // The folder is left in place on success, since the installer still reads the package after this
  // process has ended.
  auto folder = platform::make_unique_folder(temp_folder, stem + "-updater-");
  if (!folder.ok()) return folder.error();
  const auto package = folder.value() / (stem + "-installer.deb");
  if (auto failure = write_file(package, verified); !failure.ok()) return failure.error();
  arguments.push_back(package.string());
  // Only the script takes a third argument; a configured installer gets the package's path last.
  if (settings.package_installer.empty()) arguments.push_back(settings.running_program.string());

  if (auto failure = platform::start_detached(program, arguments); !failure.ok()) return failure.error();
  host.clean_up_before_exit();
  host.exit_process(0);
  return {};  // not reached; the compiler cannot see through the virtual call
}

}  // namespace quenlor::update
