/*
 * Builds the table that maps a built-in module's name to its handler. A handler passes the full
 * command name, such as "window:list", to its module's function and settles the responder with the
 * returned Result before it returns. Events travel as scripts evaluated in the windows, and window
 * state is read through the AppHandle at each call. Between calls the handlers hold only the
 * package data and identifier copied in when the table is built.
 */
#include "shell/core/builtin_modules.hpp"

#include "bridge/arguments.hpp"
#include "bridge/page_scripts.hpp"
#include "shell/core/path_operations.hpp"
#include "util/user_texts.hpp"

namespace quenlor::shell {

namespace {

using Json = nlohmann::ordered_json;

Result<Json> not_supported(std::string_view operation) {
  return Failure{std::string(operation) + " is not supported on this platform"};
}

// An empty name is refused too; "notes/changed:1" passes, "a b" does not.
bool is_event_name(std::string_view name) {
  return !name.empty() && name.find_first_not_of(
                              "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                              "0123456789-/:_") == std::string_view::npos;
}

Result<Json> event_operation(std::string_view operation, const nlohmann::json& args, AppHandle& app) {
  // Listeners live in the page; nothing is kept for them here.
  if (operation == "event:listen" || operation == "event:unlisten") return Json(nullptr);
  const auto event = bridge::string_argument_or(args, "event");
  if (!is_event_name(event)) return Failure{"an event name holds letters, digits, '-', '/', ':' and '_' only"};
  // The contains test has to come first: operator[] on a const json object is undefined for a
  // missing key. An event without a payload is delivered with null.
  const auto payload = args.is_object() && args.contains("payload") ? args["payload"] : nlohmann::json(nullptr);
  const auto script = bridge::event_delivery_script(event, payload);
  if (operation == "event:emit") {
    // The result of each evaluation is ignored, so emit succeeds even with no window open, or when
    // one closes after its label was listed. emit_to below reports a missing window instead.
    for (const auto& label : app.window_labels())
      app.evaluate_script(label, script);
    return Json(nullptr);
  }
  if (!app.evaluate_script(bridge::string_argument_or(args, "target"), script))
    return Failure{std::string(texts::kNoSuchWindow)};
  return Json(nullptr);  // event:emit_to
}

Result<Json> app_operation(std::string_view operation, const PackageInfo& package, const std::string& identifier,
                           AppHandle& app) {
  if (operation == "app:name") return Json(package.name);
  if (operation == "app:version") return Json(package.version);
  if (operation == "app:identifier") return Json(identifier);
  if (operation == "app:shell_version") return Json(app.engine_version());
  // app:package_type (not installed from a package format), app:add_listener and
  // app:remove_listener (nothing is kept per listener).
  return Json(nullptr);
}

// Order matters here: the two lists need no label and return first, the devtools answer is the
// same for whatever label is given, and everything after the has_window test can count on a window
// that was there a moment ago.
Result<Json> window_operation(std::string_view operation, const bridge::Invocation& invocation, AppHandle& app) {
  if (operation == "window:list") {
    Json labels = Json::array();
    for (const auto& label : app.window_labels())
      labels.push_back(label);
    return labels;
  }
  if (operation == "webview:list") {
    Json list = Json::array();
    for (const auto& label : app.window_labels())
      list.push_back({{"label", label}, {"windowLabel", label}});
    return list;
  }
  if (operation == "webview:toggle_devtools") return Failure{"the developer tools are not enabled"};
  // Without a "label" argument the operation applies to the window that called.
  const auto label = bridge::string_argument_or(invocation.args, "label", invocation.caller.window_label);
  if (!app.has_window(label)) return Failure{std::string(texts::kNoSuchWindow)};
  if (operation == "window:set_theme") {
    const auto theme = bridge::string_argument_or(invocation.args, "theme");
    if (theme != "dark" && theme != "light") return Failure{"window:set_theme takes the theme \"dark\" or \"light\""};
    const auto set = app.set_window_theme(label, theme == "dark");
    if (!set.ok()) return set.error();
    return Json(nullptr);
  }
  // Operations not named above go to the application handle, which decides what they answer.
  return app.window_operation(operation, label);
}

}  // namespace

// Keys are the part of the command before the colon, which is how Router looks a handler up.
// Package and identifier are captured by copy, so the handlers do not depend on `context`
// outliving this call.
HandlerTable builtin_modules(const AppContext& context) {
  // Each answers at once, on the main thread.
  const auto answer = [](auto operation) -> Handler {
    return [operation](bridge::Invocation invocation, const AppPtr& app) {
      invocation.responder.settle(operation(invocation, *app));
    };
  };
  // The message carries the whole command: "tray:new" gives "tray:new is not supported on this
  // platform".
  const auto unsupported =
      answer([](const bridge::Invocation& call, AppHandle&) { return not_supported(call.command); });
  // One handler serves both modules, since window_operation tells them apart by the full command
  // name.
  const auto windows =
      answer([](const bridge::Invocation& call, AppHandle& app) { return window_operation(call.command, call, app); });
  return {
      {"app", answer([package = context.package, identifier = context.config.identity.identifier](
                         const bridge::Invocation& call, AppHandle& app) {
         return app_operation(call.command, package, identifier, app);
       })},
      {"event", answer([](const bridge::Invocation& call, AppHandle& app) {
         return event_operation(call.command, call.args, app);
       })},
      {"path", answer([identifier = context.config.identity.identifier](const bridge::Invocation& call, AppHandle&) {
         return path_operation(call.command, call.args, identifier);
       })},
      // This shell hands out no resource handles.
      {"resources", answer([](const bridge::Invocation&, AppHandle&) -> Result<Json> { return Json(nullptr); })},
      {"image", unsupported},
      {"menu", unsupported},
      {"tray", unsupported},
      {"window", windows},
      {"webview", windows},
  };
}

}  // namespace quenlor::shell
