/*
 * Tells installer formats apart by their leading bytes and builds the command text for NSIS and
 * MSI installers. Both builders collect parts in order, starting from the switches of the install
 * mode, and join them with spaces. The program's own arguments are escaped one by one, while
 * installer_args go in as they are, so those must already be in command-line form.
 */
#include "update/installer_args.hpp"

#include <algorithm>
#include <array>

namespace quenlor::update {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
  // The size test comes first because std::equal would otherwise read past the end of short or
  // empty input.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

std::vector<std::string> nsis_switches(InstallMode mode) {
  switch (mode) {
    case InstallMode::BasicUi:
      return {};
    case InstallMode::Quiet:
      return {"/S", "/R"};
    case InstallMode::Passive:
      break;
  }
  // Passive arrives here through the break, and so would a value outside the enumerators;
  // msi_switch is built the same way.
  return {"/P", "/R"};
}

std::string msi_switch(InstallMode mode) {
  switch (mode) {
    case InstallMode::BasicUi:
      return "/qb+";
    case InstallMode::Quiet:
      return "/quiet";
    case InstallMode::Passive:
      break;
  }
  return "/passive";
}

}  // namespace

Result<InstallerFormat> recognise_installer(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, {0x50, 0x4B, 0x03, 0x04}) || starts_with(bytes, {0x50, 0x4B, 0x05, 0x06}) ||
      starts_with(bytes, {0x50, 0x4B, 0x07, 0x08}) ||
      starts_with(bytes, {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04})) {
    return InstallerFormat::Zip;
  }
  if (starts_with(bytes, {0x4D, 0x5A})) return InstallerFormat::Nsis;
  if (starts_with(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return InstallerFormat::Msi;
  return Failure{"invalid updater binary format"};
}

std::string escape_installer_argument(std::string_view argument) {
  // An empty argument becomes "" so that it keeps its place in the list. A slash also forces
  // quotes, so an own argument /S is written as "/S", unlike the bare switches.
  const bool quote = argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
  std::string out;
  if (quote) out += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // The backslashes before a quote are doubled, and one more escapes the quote itself.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Inside quotes, trailing backslashes would escape the closing quote: double them.
  out.append(quote ? backslashes * 2 : backslashes, '\\');
  if (quote) out += '"';
  return out;
}

std::string nsis_parameters(InstallMode mode, const std::vector<std::string>& own_arguments,
                            const std::vector<std::string>& installer_args) {
  std::vector<std::string> parts = nsis_switches(mode);
  // In passive mode with the one argument a b and no installer_args, the result is /P /R /UPDATE
  // /ARGS "a b".
  parts.emplace_back("/UPDATE");
  parts.emplace_back("/ARGS");
  for (const auto& argument : own_arguments)
    parts.push_back(escape_installer_argument(argument));
  parts.insert(parts.end(), installer_args.begin(), installer_args.end());
  return join(parts);
}

InstallerCommand msi_command(const std::string& package_path, InstallMode mode,
                             const std::vector<std::string>& own_arguments,
                             const std::vector<std::string>& installer_args,
                             const std::optional<std::string>& system_root) {
  InstallerCommand command;
  command.program = system_root ? *system_root + "\\System32\\msiexec.exe" : "msiexec.exe";
  // The temporary folder may hold spaces ("C:\Users\Jane Doe\..."), so the path is always
  // quoted (a Windows path cannot itself contain a double quote).
  std::vector<std::string> parts = {"/i", "\"" + package_path + "\"", msi_switch(mode), "/promptrestart"};
  parts.insert(parts.end(), installer_args.begin(), installer_args.end());
  parts.emplace_back("AUTOLAUNCHAPP=True");
  // Inside the quoted property value a double quote is written twice, as msiexec reads it.
  std::vector<std::string> escaped;
  // Escaping for the launched program must come before the doubling for msiexec, which also has to
  // cover the quotes added here. The argument a b becomes "a b", then ""a b"", and the whole part
  // reads LAUNCHAPPARGS="""a b""". Without arguments the property is still passed, with an empty
  // value.
  for (const auto& argument : own_arguments)
    escaped.push_back(escape_installer_argument(argument));
  std::string launch_args = join(escaped);
  std::string doubled;
  for (const char c : launch_args) {
    doubled += c;
    if (c == '"') doubled += '"';
  }
  parts.push_back("LAUNCHAPPARGS=\"" + doubled + "\"");
  command.parameters = join(parts);
  return command;
}

}  // namespace quenlor::update
