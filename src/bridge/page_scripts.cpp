#include "bridge/page_scripts.hpp"

#include <nlohmann/json.hpp>

#include <string_view>
#include <utility>
#include <vector>

namespace quenlor::bridge {

// Generated from scripts/*.js by the build.
extern const std::string_view k_internals_js;
extern const std::string_view k_place_js;
extern const std::string_view k_modules_js;
extern const std::string_view k_global_js;
extern const std::string_view k_updater_global_js;

namespace {

std::string fill(std::string_view text, const std::vector<std::pair<std::string_view, std::string>>& values) {
  std::string out(text);
  for (const auto& [name, value] : values) {
    for (auto at = out.find(name); at != std::string::npos; at = out.find(name, at + value.size())) {
      out.replace(at, name.size(), value);
    }
  }
  return out;
}

// Inside a single-quoted literal of the script templates.
std::string quoted_inner(std::string_view text) {
  const auto literal = js_string(text);
  std::string inner = literal.substr(1, literal.size() - 2);
  std::string out;
  for (const char c : inner) {
    if (c == '\'') out += "\\'";
    else out += c;
  }
  return out;
}

}  // namespace

std::string js_string(std::string_view text) {
  // ASCII-only output escapes the line separators U+2028/U+2029 too; "<" is escaped so the text
  // can never close a script element it is embedded in.
  const auto literal = nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(literal.size());
  for (const char c : literal) {
    if (c == '<') out += "\\u003c";
    else out += c;
  }
  return out;
}

std::string shell_document_scripts(const DocumentScriptSettings& settings) {
  std::string out = fill(k_internals_js, {{"@IPC_BASE@", quoted_inner(settings.ipc_base)},
                                          {"@OS_PLATFORM@", quoted_inner(settings.os_platform)},
                                          {"@OS_FAMILY@", quoted_inner(settings.os_family)},
                                          {"@OS_EOL@", quoted_inner(settings.os_eol)},
                                          {"@OS_ARCH@", quoted_inner(settings.os_arch)}});
  out += fill(k_place_js, {{"@WINDOW_LABEL@", js_string(settings.window_label)},
                           {"@WEBVIEW_LABEL@", js_string(settings.webview_label)}});
  out += fill(k_modules_js, {{"@PATH_SEP@", quoted_inner(settings.path_sep)},
                             {"@PATH_DELIMITER@", quoted_inner(settings.path_delimiter)}});
  return out;
}

std::string bridge_global_script() { return std::string(k_global_js); }

std::string updater_global_script() { return std::string(k_updater_global_js); }

std::string_view same_window_link_script() {
  return "\n"
         "                document.addEventListener('click', function(e) {\n"
         "                    var link = e.target.closest('a[target=_blank]');\n"
         "                    if (link) {\n"
         "                        e.preventDefault();\n"
         "                        link.removeAttribute('target');\n"
         "                        link.click();\n"
         "                    }\n"
         "                });\n"
         "            ";
}

}  // namespace quenlor::bridge
