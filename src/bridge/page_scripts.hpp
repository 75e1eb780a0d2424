#pragma once
// The texts the shell places into pages: the document-start scripts of the page bridge, the two
// global objects, and the same-window link script evaluated once in window "main".

#include <string>
#include <string_view>

namespace quenlor::bridge {

// What differs between web views and between backends in the shell's document scripts.
struct DocumentScriptSettings {
  std::string window_label;
  std::string webview_label;
  std::string ipc_base;  // address prefix of the bridge scheme, e.g. "quenlor-ipc://localhost/"
  std::string os_platform = "linux";
  std::string os_family = "unix";
  std::string os_eol = "\n";
  std::string os_arch = "x86_64";
  std::string path_sep = "/";
  std::string path_delimiter = ":";
};

// The shell's internal object with the invocation transport, the document's place and pattern,
// and the modules' start-up (everything after the backend's message channel, before the globals).
std::string shell_document_scripts(const DocumentScriptSettings& settings);

// The global objects: the bridge's own (window.__QUENLOR__) and the update service's module.
std::string bridge_global_script();
std::string updater_global_script();

// Evaluated once in window "main" at set-up: links with target "_blank" open in the same window.
std::string_view same_window_link_script();

// `text` as a JavaScript string literal (JSON string syntax, safe inside a script element).
std::string js_string(std::string_view text);

}  // namespace quenlor::bridge
