#pragma once
// The texts the shell places into pages, from scripts/*.js: the document-start scripts of the
// page bridge, the two global objects, the event delivery and the same-window link script.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quenlor::bridge {

// The operating system as the bridge's modules describe it to pages.
struct PlatformConstants {
  std::string os_platform = "linux";
  std::string os_family = "unix";
  std::string os_eol = "\n";
  std::string os_arch = "x86_64";
  std::string path_sep = "/";
  std::string path_delimiter = ":";
};

// What differs between web views and between backends in the document-start scripts.
struct DocumentScriptSettings {
  std::string window_label;
  std::string webview_label;
  std::string site_origin;      // only its documents get the message channel and events
  std::string bridge_base;      // address prefix of the bridge scheme, e.g. "quenlor-ipc://localhost/"
  std::string message_handler;  // the web view's script message handler of the channel
  std::string channel_token;    // known only to the site's documents
  PlatformConstants platform;
};

// The message channel, the bridge's internal object with the invocation transport, the
// document's place and the modules' start-up: everything before the global objects.
std::string document_start_scripts(const DocumentScriptSettings& settings);

// The global objects: the bridge's own (window.__QUENLOR__) and the update service's module.
std::string bridge_global_script();
std::string updater_global_script();

// Delivers `event` with `payload` to the listeners of the document's bridge.
std::string event_delivery_script(std::string_view event, const nlohmann::json& payload);

// Evaluated once in window "main" at set-up: links with target "_blank" open in the same window.
std::string_view same_window_link_script();

}  // namespace quenlor::bridge
