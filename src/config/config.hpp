#pragma once
// The compiled-in configuration record: the program's whole configuration.
// Built once when the application context is made and read-only afterwards.

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace quenlor::config {

struct Identity {
  std::string product_name;
  std::string version;  // parsed as a semantic version when the context is built
  std::string identifier;
  std::string short_name;
  std::string authors;
  std::string description;
};

struct WindowConfig {
  std::string label;
  bool create_at_start = true;
  std::string start_page;  // a site path, served through the private scheme
  std::string title;
  double width = 800;
  double height = 600;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool file_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
  bool use_https_scheme = false;
};

struct SecurityConfig {
  bool global_page_bridge = true;
  std::string content_security_policy;  // empty: no policy
  bool freeze_prototype = false;
  bool asset_protocol = false;
  std::vector<std::pair<std::string, std::string>> extra_response_headers;
};

struct BuildConfig {
  std::string dev_url;
  std::string site_dir;
};

struct Config {
  Identity identity;
  std::vector<WindowConfig> windows;
  BuildConfig build;
  SecurityConfig security;
  std::vector<std::string> icons;
  std::map<std::string, nlohmann::json> extensions;  // "updater" -> {endpoints, pubkey}
};

// The record as compiled into this build.
Config compiled_config();

// The window record labelled `label`, or nullptr.
const WindowConfig* find_window(const Config& config, std::string_view label);

}  // namespace quenlor::config
