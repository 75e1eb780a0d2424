/*
 * Builds the two update prompts by filling generated script templates with values passed through
 * util::js_string, shortening long release notes first.
 */
#include "update/prompts.hpp"

#include "util/js_string.hpp"

namespace quenlor::update {

// Generated from scripts/*.js by the build.
extern const std::string_view k_first_prompt_js;
extern const std::string_view k_second_prompt_js;

std::string notes_for_prompt(std::string_view notes) {
  std::size_t end = 0;
  std::size_t lines = 1;
  while (end < notes.size() && end < kNotesShownBytes) {
    // The 40th line break raises the count to 41 and stops before it is copied.
    if (notes[end] == '\n' && ++lines > kNotesShownLines) break;
    ++end;
  }
  // Notes of exactly 4096 bytes count as whole. Past this line `end` is inside the notes, so
  // notes[end] can be read.
  if (end == notes.size()) return std::string(notes);
  // Back to the start of a UTF-8 character: continuation bytes are 10xxxxxx.
  while (end > 0 && (static_cast<unsigned char>(notes[end]) & 0xC0) == 0x80)
    --end;
  return std::string(notes.substr(0, end)) + "…";
}

std::string first_prompt_script(std::string_view version, std::string_view notes) {
  return util::fill_script(k_first_prompt_js, {{"@VERSION@", util::js_string(version)},
                                               {"@NOTES@", util::js_string(notes_for_prompt(notes))}});
}

std::string second_prompt_script(std::string_view file_name) {
  return util::fill_script(k_second_prompt_js, {{"@FILE_NAME@", util::js_string(file_name)}});
}

}  // namespace quenlor::update
