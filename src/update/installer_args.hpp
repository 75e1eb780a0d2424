#pragma once
// Recognising a downloaded installer and building the parameter text it is started with.

#include "update/settings.hpp"
#include "util/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::update {

enum class InstallerFormat { Zip, Nsis, Msi };

// By the first bytes: ZIP local/end/spanned headers, "MZ" (an executable, taken as an NSIS
// installer), the compound-file header of an MSI package; else "invalid updater binary format".
Result<InstallerFormat> recognise_installer(std::span<const std::uint8_t> bytes);

// One of the program's own arguments, quoted and escaped for the installer's command line.
std::string escape_installer_argument(std::string_view argument);

// "/P /R /UPDATE /ARGS" for the default mode without arguments.
std::string nsis_parameters(InstallMode mode, const std::vector<std::string>& own_arguments,
                            const std::vector<std::string>& installer_args);

struct InstallerCommand {
  std::string program;
  std::string parameters;
};

// msiexec (under SYSTEMROOT\System32 when `system_root` is known) installing `package_path`.
InstallerCommand msi_command(const std::string& package_path, InstallMode mode,
                             const std::vector<std::string>& own_arguments,
                             const std::vector<std::string>& installer_args,
                             const std::optional<std::string>& system_root);

}  // namespace quenlor::update
