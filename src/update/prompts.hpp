#pragma once
// The scripts that ask the user, in window "main", whether to update.

#include <string>
#include <string_view>

namespace quenlor::update {

// The notes shown when a release has none.
inline constexpr std::string_view kNotesDefault = "暂无更新说明";

// Confirms "New version: <version> \n\n<notes>"; on yes invokes download_and_install_update
// and reports its outcome with an alert.
std::string first_prompt_script(std::string_view version, std::string_view notes);

// Confirms that the installer was saved as `file_name`; on yes invokes do_install_update.
std::string second_prompt_script(std::string_view file_name);

}  // namespace quenlor::update
