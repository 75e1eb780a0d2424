/*
 * Answers a named state operation on one window by looking the name up in a table of readers and
 * running the reader on the caller's probe. A reader gives JSON, or nothing where the probe does
 * not tell, and window_operation() turns nothing and an unknown name into the same failure. The
 * table holds no window, so one copy serves every probe. Toggling the maximised state changes the
 * window instead of reading it and is handled before the lookup.
 */
#include "shell/core/window_operations.hpp"

#include <functional>
#include <map>

namespace quenlor::shell {

namespace {

using Json = nlohmann::json;
using Read = std::function<std::optional<Json>(WindowProbe&)>;

Json size_json(PixelSize size) { return {{"width", size.width}, {"height", size.height}}; }
Json position_json(PixelPoint point) { return {{"x", point.x}, {"y", point.y}}; }

Json monitor_json(const Monitor& monitor) {
  return {{"name", monitor.name},
          {"position", position_json(monitor.position)},
          {"size", size_json(monitor.size)},
          {"scaleFactor", monitor.scale}};
}

// Makes a reader for one flag from a pointer to its member. A flag that is false is still a value
// and is answered as false; only an unset one gives nothing and so ends as a failure.
Read flag(std::optional<bool> WindowFlags::*which) {
  return [which](WindowProbe& probe) -> std::optional<Json> {
    const auto value = probe.flags().*which;
    return value ? std::optional<Json>(*value) : std::nullopt;
  };
}

Read monitors(MonitorChoice choice) {
  return [choice](WindowProbe& probe) -> std::optional<Json> {
    const auto found = probe.monitors(choice);
    if (!found) return std::nullopt;
    // For current and primary, an empty list is a successful answer of JSON null, unlike the unset
    // result above, which fails. Only `all` answers with an array, which may be empty.
    if (choice != MonitorChoice::all) return found->empty() ? Json(nullptr) : monitor_json(found->front());
    Json list = Json::array();
    for (const auto& monitor : *found)
      list.push_back(monitor_json(monitor));
    return list;
  };
}

// Built on the first call and then kept; std::less<> lets find() take a string_view without making
// a string.
const std::map<std::string, Read, std::less<>>& window_reads() {
  static const std::map<std::string, Read, std::less<>> reads = {
      {"window:title", [](WindowProbe& p) { return Json(p.title()); }},
      {"window:theme",
       [](WindowProbe& p) -> std::optional<Json> {
         const auto theme = p.theme();
         return theme ? std::optional<Json>(*theme) : std::nullopt;
       }},
      {"window:inner_size", [](WindowProbe& p) { return size_json(p.inner_size()); }},
      {"window:outer_size", [](WindowProbe& p) { return size_json(p.outer_size()); }},
      {"window:inner_position", [](WindowProbe& p) { return position_json(p.inner_position()); }},
      {"window:outer_position", [](WindowProbe& p) { return position_json(p.outer_position()); }},
      {"window:scale_factor", [](WindowProbe& p) { return p.scale_factor(); }},
      {"window:current_monitor", monitors(MonitorChoice::current)},
      {"window:primary_monitor", monitors(MonitorChoice::primary)},
      {"window:available_monitors", monitors(MonitorChoice::all)},
      {"window:cursor_position", [](WindowProbe& p) { return position_json(p.cursor_position()); }},
      {"window:is_maximized", flag(&WindowFlags::maximized)},
      {"window:is_minimized", flag(&WindowFlags::minimized)},
      {"window:is_fullscreen", flag(&WindowFlags::fullscreen)},
      {"window:is_focused", flag(&WindowFlags::focused)},
      {"window:is_visible", flag(&WindowFlags::visible)},
      {"window:is_enabled", flag(&WindowFlags::enabled)},
      {"window:is_decorated", flag(&WindowFlags::decorated)},
      {"window:is_resizable", flag(&WindowFlags::resizable)},
      {"window:is_closable", flag(&WindowFlags::closable)},
      {"window:is_maximizable", flag(&WindowFlags::maximizable)},
      {"window:is_minimizable", flag(&WindowFlags::minimizable)},
      {"window:is_always_on_top", flag(&WindowFlags::always_on_top)},
      {"webview:position", [](WindowProbe& p) { return position_json(p.web_view_position()); }},
      {"webview:size", [](WindowProbe& p) { return size_json(p.web_view_size()); }},
  };
  return reads;
}

}  // namespace

Result<nlohmann::ordered_json> window_operation(std::string_view operation, WindowProbe& probe) {
  if (operation == "window:toggle_maximize") {
    probe.toggle_maximize();
    return nlohmann::ordered_json(nullptr);
  }
  const auto& reads = window_reads();
  const auto it = reads.find(operation);
  // JSON null counts as a value, so an unknown current monitor passes the test below.
  const auto value = it == reads.end() ? std::nullopt : it->second(probe);
  if (!value) return Failure{std::string(operation) + " is not supported on this platform"};
  // Json sorts its keys and the conversion keeps that order, so a size lists height before width.
  return nlohmann::ordered_json(*value);
}

}  // namespace quenlor::shell
