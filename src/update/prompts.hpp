#pragma once
// The scripts that ask the user, in window "main", whether to update.

#include <cstddef>
#include <string>
#include <string_view>

namespace quenlor::update {

// The notes shown when a release has none.
inline constexpr std::string_view kNotesDefault = "暂无更新说明";

// The most of a release's notes the prompt shows: long notes (one huge line, or many short
// ones) made the dialog appear many seconds late or never. The prompts' alerts show as much of
// an error's text, which can quote what a server sent.
inline constexpr std::size_t kNotesShownBytes = 4096;
inline constexpr std::size_t kNotesShownLines = 40;

// `notes` as the prompt shows them: whole when within both limits, otherwise their beginning
// (cut between characters, and before the line break that would pass the line limit) then "…".
std::string notes_for_prompt(std::string_view notes);

// Confirms "New version: <version> \n\n<notes for the prompt>"; on yes invokes download_and_install_update
// and reports its failure with an alert (the error's text cut as the notes are).
std::string first_prompt_script(std::string_view version, std::string_view notes);

// Confirms that the installer was saved as `file_name`; on yes invokes do_install_update and
// reports its outcome with an alert (an error's text cut as the notes are).
std::string second_prompt_script(std::string_view file_name);

}  // namespace quenlor::update
