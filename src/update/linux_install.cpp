#include "update/linux_install.hpp"

#include "platform/folders.hpp"
#include "platform/program_file.hpp"
#include "update/files.hpp"
#include "update/start_marker.hpp"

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

// "60 s", "1.5 s".
std::string seconds_text(std::chrono::milliseconds duration) {
  const auto ms = duration.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0')
      fraction.pop_back();
    text += "." + fraction;
  }
  return text + " s";
}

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
  const auto replacement = platform::replacement_beside(settings.running_program);
  auto marked = mark_unconfirmed(replacement);
  if (!marked.ok()) return marked.error();
  platform::HeldFile& marker = marked.value();
  if (auto replaced = platform::replace_program_file(replacement, verified); !replaced.ok()) {
    marker.remove();
    return replaced.error();
  }
  // Confirmed once the marker's name is gone (a file it cannot tell about is no confirmation).
  const auto confirmed = [&marker] {
    std::error_code error;
    return std::filesystem::symlink_status(marker.path(), error).type() == std::filesystem::file_type::not_found;
  };
  using Outcome = platform::WatchedStart::Outcome;
  const std::string program = settings.running_program.string();
  auto watched =
      platform::start_and_watch(settings.running_program, settings.own_arguments, settings.confirm_limit, confirmed);
  std::string failure;
  if (!watched.ok()) {
    failure = watched.error().message;
  } else if (watched.value().outcome == Outcome::Ended) {
    failure = "the new version " + program + " " + watched.value().ended_how + " before it showed its first page";
  } else if (watched.value().outcome == Outcome::StillRunning) {
    failure =
        "the new version " + program + " had not shown its first page after " + seconds_text(settings.confirm_limit);
  }
  if (!failure.empty()) {
    auto rolled_back = roll_back(replacement, marker);
    if (!rolled_back.ok()) return Failure{failure + "; " + rolled_back.error().message};
    if (rolled_back.value()) {
      // A new version that hangs is ended: the old one is back and stays the running reader.
      if (watched.ok() && watched.value().outcome == Outcome::StillRunning) {
        platform::end_started_program(watched.value());
        failure += " and was ended";
      }
      return Failure{failure + "; the previous version is back in place"};
    }
    // Confirmed at the last moment: the new version took the kept file, and it stays.
  }
  platform::drop_kept_program_file(replacement);
  marker.remove();
  host.clean_up_before_exit();
  host.exit_process(0);
  return {};  // not reached; the compiler cannot see through the virtual call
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
