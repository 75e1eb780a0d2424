#include "update/prompts.hpp"

#include "util/js_string.hpp"

namespace quenlor::update {

// Generated from scripts/*.js by the build.
extern const std::string_view k_first_prompt_js;
extern const std::string_view k_second_prompt_js;

std::string first_prompt_script(std::string_view version, std::string_view notes) {
  return util::fill_script(k_first_prompt_js,
                           {{"@VERSION@", util::js_string(version)}, {"@NOTES@", util::js_string(notes)}});
}

std::string second_prompt_script(std::string_view file_name) {
  return util::fill_script(k_second_prompt_js, {{"@FILE_NAME@", util::js_string(file_name)}});
}

}  // namespace quenlor::update
