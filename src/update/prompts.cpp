#include "update/prompts.hpp"

#include "util/js_string.hpp"

namespace quenlor::update {
namespace {

// The bridge rejects with the error text; anything else is shown as the browser writes it.
constexpr std::string_view kErrorText =
    "function (e) { return typeof e === 'string' ? e : (e && e.message !== undefined ? e.message : String(e)); }";

std::string invoke_with_alerts(std::string_view command, std::string_view success, std::string_view failure_prefix) {
  std::string script;
  script += "  var errorText = ";
  script += kErrorText;
  script += ";\n";
  script += "  window.__QUENLOR__.invoke('" + std::string(command) + "').then(function () {\n";
  script += "    window.alert('" + util::escape_js_single_quoted(success) + "');\n";
  script += "  }, function (e) {\n";
  script += "    window.alert('" + util::escape_js_single_quoted(failure_prefix) + "' + errorText(e));\n";
  script += "  });\n";
  return script;
}

}  // namespace

std::string first_prompt_script(std::string_view version, std::string_view notes) {
  std::string script = "(function () {\n";
  script += "  var version = '" + util::escape_js_single_quoted(version) + "';\n";
  script += "  var notes = '" + util::escape_js_single_quoted(notes) + "';\n";
  script += "  if (!window.confirm('New version: ' + version + ' \\n\\n' + notes)) return;\n";
  script += invoke_with_alerts("download_and_install_update", "Update complete, app will restart", "Download failed: ");
  script += "})();\n";
  return script;
}

std::string second_prompt_script(std::string_view file_name) {
  std::string script = "(function () {\n";
  script += "  var fileName = '" + util::escape_js_single_quoted(file_name) + "';\n";
  script += "  if (!window.confirm('" + util::escape_js_single_quoted("✅ 已保存安装包到桌面:") +
            "\\n' + fileName + '\\n\\n" + util::escape_js_single_quoted("是否立即安装？") + "')) return;\n";
  script += invoke_with_alerts("do_install_update", "开始安装...", "安装失败: ");
  script += "})();\n";
  return script;
}

}  // namespace quenlor::update
