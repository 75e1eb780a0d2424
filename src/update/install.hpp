#pragma once
// Installing a verified installer: recognise it, put it in a fresh working folder under the
// system's temporary folder, start it, and end the program once it has started.

#include "update/host.hpp"
#include "update/settings.hpp"
#include "update/update_check.hpp"
#include "util/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quenlor::update {

struct PreparedInstaller {
  std::filesystem::path program;  // the installer itself, or msiexec for an MSI package
  std::string parameters;
  std::filesystem::path working_folder;
};

// Recognises `verified` (bytes that passed the signature check), creates the working folder
// in `temp_folder`, writes or unpacks the installer and builds its parameter text.
Result<PreparedInstaller> prepare_installer(std::span<const std::uint8_t> verified, const UpdateRecord& record,
                                            const UpdaterSettings& settings,
                                            const std::vector<std::string>& own_arguments,
                                            const std::filesystem::path& temp_folder);

// Starts the prepared installer. Only once it has started does it run the shell's clean-up
// step and end the process with status 0; a start that fails is returned, naming the
// installer and the system's reason, and the program keeps running.
Result<void> start_and_exit(const PreparedInstaller& installer, UpdateHost& host);

}  // namespace quenlor::update
