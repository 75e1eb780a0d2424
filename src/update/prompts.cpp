#include "update/prompts.hpp"

#include "util/js_string.hpp"
#include "util/utf8.hpp"

namespace quenlor::update {

// Generated from scripts/*.js by the build.
extern const std::string_view k_first_prompt_js;
extern const std::string_view k_second_prompt_js;
extern const std::string_view k_shown_text_js;

namespace {

// The function the prompts pass an error's text through before their alert shows it.
std::string shown_text_function() {
  return util::fill_script(k_shown_text_js, {{"@MOST_BYTES@", std::to_string(kNotesShownBytes)},
                                             {"@MOST_LINES@", std::to_string(kNotesShownLines)}});
}

}  // namespace

std::string notes_for_prompt(std::string_view notes) {
  return util::utf8_beginning(notes, kNotesShownBytes, kNotesShownLines);
}

std::string first_prompt_script(std::string_view version, std::string_view notes) {
  // The program's own text first: a value filled in before it could hold its placeholder.
  return util::fill_script(k_first_prompt_js, {{"@SHOWN_TEXT@", shown_text_function()},
                                               {"@VERSION@", util::js_string(version)},
                                               {"@NOTES@", util::js_string(notes_for_prompt(notes))}});
}

std::string second_prompt_script(std::string_view file_name) {
  return util::fill_script(k_second_prompt_js,
                           {{"@SHOWN_TEXT@", shown_text_function()}, {"@FILE_NAME@", util::js_string(file_name)}});
}

}  // namespace quenlor::update
