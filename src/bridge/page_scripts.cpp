/*
 * Builds the script texts for pages by filling placeholders in the embedded sources. Settings and
 * event names pass through js_string, so they enter a script as quoted literals, while an event
 * payload enters as JSON. The document-start scripts are joined into one text; the two global
 * objects come from their own functions, and the caller has to place them after that text.
 */
#include "bridge/page_scripts.hpp"

#include "util/js_string.hpp"

namespace quenlor::bridge {

// Generated from scripts/*.js by the build.
extern const std::string_view k_channel_js;
extern const std::string_view k_internals_js;
extern const std::string_view k_place_js;
extern const std::string_view k_modules_js;
extern const std::string_view k_global_js;
extern const std::string_view k_updater_global_js;
extern const std::string_view k_deliver_event_js;
extern const std::string_view k_same_window_link_js;
extern const std::string_view k_theme_follow_js;

std::string document_start_scripts(const DocumentScriptSettings& settings) {
  using util::js_string;
  const auto& os = settings.platform;
  // The scripts are joined in a fixed order, with the channel first. The channel token goes into
  // this script and no other.
  std::string out = util::fill_script(k_channel_js, {{"@SITE_ORIGIN@", js_string(settings.site_origin)},
                                                     {"@MESSAGE_HANDLER@", js_string(settings.message_handler)},
                                                     {"@CHANNEL_TOKEN@", js_string(settings.channel_token)}});
  out += util::fill_script(k_internals_js, {{"@IPC_BASE@", js_string(settings.bridge_base)},
                                            {"@OS_PLATFORM@", js_string(os.os_platform)},
                                            {"@OS_FAMILY@", js_string(os.os_family)},
                                            {"@OS_EOL@", js_string(os.os_eol)},
                                            {"@OS_ARCH@", js_string(os.os_arch)}});
  // The labels are filled in here alone, so this is the part that differs between two web views
  // with otherwise equal settings.
  out += util::fill_script(k_place_js, {{"@WINDOW_LABEL@", js_string(settings.window_label)},
                                        {"@WEBVIEW_LABEL@", js_string(settings.webview_label)}});
  out += util::fill_script(k_modules_js, {{"@SITE_ORIGIN@", js_string(settings.site_origin)},
                                          {"@PATH_SEP@", js_string(os.path_sep)},
                                          {"@PATH_DELIMITER@", js_string(os.path_delimiter)}});
  out += util::fill_script(k_theme_follow_js, {{"@SITE_ORIGIN@", js_string(settings.site_origin)}});
  return out;
}

// Returns an owned copy of the embedded text, which has no placeholders filled.
std::string bridge_global_script() { return std::string(k_global_js); }

std::string updater_global_script() { return std::string(k_updater_global_js); }

std::string event_delivery_script(std::string_view event, const nlohmann::json& payload) {
  return util::fill_script(k_deliver_event_js,
                           {{"@EVENT@", util::js_string(event)},
                            {"@PAYLOAD@", payload.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace)}});
}

// A view of the embedded constant, so there is nothing for the caller to keep alive.
std::string_view same_window_link_script() { return k_same_window_link_js; }

}  // namespace quenlor::bridge
