#pragma once
// Starting an installer program that outlives this process.

#include "util/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quenlor::platform {

// Starts `program` with `parameters`, a Windows-style parameter text ("/P /R /UPDATE /ARGS").
// On Windows the shell opens it (ShellExecuteW, verb "open"); on POSIX the file is made
// executable for its owner and spawned in a session of its own with the text split by the
// Windows command-line rules. Succeeds once it has started; otherwise the failure names the
// program and the system's reason.
Result<void> start_installer(const std::filesystem::path& program, const std::string& parameters);

// A parameter text split into arguments as the Windows C runtime splits a command line
// (quotes group, "" inside quotes is a quote, 2n backslashes before a quote give n and open or
// close quoting, 2n+1 give n and a literal quote; other backslashes are literal).
std::vector<std::string> split_windows_command_line(std::string_view text);

// The program's own command-line arguments after the program path.
std::vector<std::string> own_arguments();

}  // namespace quenlor::platform
