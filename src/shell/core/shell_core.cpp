/*
 * Holds the logic between a backend's web views and the application: it describes the start
 * windows, composes the scripts a document starts with, and turns page requests into invocations
 * for the router. Calls arrive either as requests through accept or as channel messages through
 * accept_message; both build a Caller from what the shell knows and end in handle. The channel
 * token ties two steps together, since document_scripts gives it to the page and read_channel
 * expects it back. Origins are brought to the one form the grant table uses before being compared.
 */
#include "shell/core/shell_core.hpp"

#include "shell/core/builtin_modules.hpp"
#include "util/hex.hpp"
#include "util/percent.hpp"
#include "util/url.hpp"

#include <array>
#include <random>

namespace quenlor::shell {

namespace {

// A fresh secret per run: 32 random bytes as hex.
std::string random_token() {
  // Each call to the source supplies one byte, its low eight bits; the hex text is 64 characters
  // long.
  std::random_device source;
  std::array<std::uint8_t, 32> bytes{};
  for (auto& byte : bytes)
    byte = static_cast<std::uint8_t>(source() & 0xFFu);
  return util::hex_encode(bytes);
}

// The application's modules are entered after the built-in ones and replace any of the same name,
// so an application module "path" takes over all "path:*" operations.
Router make_router(const Application& application) {
  HandlerTable modules = builtin_modules(application.context);
  for (const auto& [name, handler] : application.modules)
    modules.insert_or_assign(name, handler);
  return Router(application.context.grants, application.commands, std::move(modules));
}

}  // namespace

// make_router reads the member application_, as the parameter has been moved from by then. Members
// are initialised in the order the class declares them, so application_ must stay declared ahead
// of router_.
ShellCore::ShellCore(Application application, AppPtr app, BackendFacts facts)
    : application_(std::move(application)),
      app_(std::move(app)),
      facts_(std::move(facts)),
      channel_token_(random_token()),
      router_(make_router(application_)) {}

// Keeps the order of the configuration and leaves out windows not marked for creation at start.
std::vector<WindowOptions> ShellCore::start_windows() const {
  std::vector<WindowOptions> windows;
  for (const auto& window : context().config.windows) {
    if (!window.create_at_start) continue;
    WindowOptions options;
    options.label = window.label;
    // The root of the site origin; the configured start page is what the site answers there.
    options.url = facts_.site_origin + "/";
    options.title = window.title;
    options.width = window.width;
    options.height = window.height;
    options.center = window.center;
    options.resizable = window.resizable;
    options.decorations = window.decorations;
    options.maximized = window.maximized;
    options.fullscreen = window.fullscreen;
    options.visible = window.visible;
    options.file_drop = window.file_drop_enabled;
    // Set for each start window, not taken from the configuration.
    options.remember_placement = true;
    windows.push_back(std::move(options));
  }
  return windows;
}

// May be called for every page of every window; only the first call for "main" has an effect.
void ShellCore::page_shown(std::string_view label) {
  if (label != "main" || first_page_reported_) return;
  // Set before the callback runs, so a page shown during the callback does not start it again.
  first_page_reported_ = true;
  if (application_.first_page_shown) application_.first_page_shown();
}

// An application without a set_up step counts as set up successfully.
Result<void> ShellCore::set_up() const {
  if (!application_.set_up) return {};
  return application_.set_up(app_);
}

std::string ShellCore::document_scripts(std::string_view label) const {
  bridge::DocumentScriptSettings settings;
  settings.window_label = std::string(label);
  settings.webview_label = std::string(label);
  settings.site_origin = facts_.site_origin;
  settings.bridge_base = facts_.bridge_base;
  settings.message_handler = facts_.message_handler;
  // The same token read_channel looks for; it lasts as long as this object, so documents loaded
  // later get the same one.
  settings.channel_token = channel_token_;
  settings.platform = facts_.platform;
  std::string text = bridge::document_start_scripts(settings);
  // The global scripts come after the bridge's own text, in their configured order.
  if (context().config.security.global_page_bridge) {
    for (const auto& script : context().global_scripts)
      text += script;
  }
  return text;
}

void ShellCore::handle(bridge::Invocation invocation) const { router_.handle(std::move(invocation), app_); }

std::string ShellCore::caller_origin(std::string_view address) const {
  // The web view gives the shell's own schemes tuple origins (scheme://host[:port]), where the
  // URL standard's origin of a non-special scheme is opaque; so the origin is formed here.
  const auto parsed = util::parse_url(address);
  // An address that cannot be parsed or has no host, such as "about:blank", gets "null", the text
  // browsers use for an opaque origin.
  if (!parsed.ok() || !parsed.value().host || parsed.value().host->empty()) return "null";
  const auto& url = parsed.value();
  std::string origin = url.scheme + "://" + *url.host;
  if (url.port) origin += ":" + std::to_string(*url.port);
  // The grant table knows the site origin in one form, whatever form the web view shows.
  return origin == facts_.site_origin ? std::string(bridge::kSiteOrigin) : origin;
}

bool ShellCore::is_site_address(std::string_view address) const {
  return caller_origin(address) == bridge::kSiteOrigin;
}

// The committed address is reduced to an origin, while the request's origin is already one and is
// only translated on an exact match; any other value is kept as it came.
bridge::Caller ShellCore::request_caller(std::string_view label, std::string_view committed_address,
                                         std::string_view request_origin) const {
  const std::string request =
      request_origin == facts_.site_origin ? std::string(bridge::kSiteOrigin) : std::string(request_origin);
  return bridge::Caller{std::string(label), std::string(label), caller_origin(committed_address), request};
}

// A returned refusal means nothing was dispatched and no responder was made, so the caller answers
// with its status. nullopt means the invocation was handed on and the answer comes through the
// responder.
std::optional<BridgeRefusal> ShellCore::accept(const BridgeRequest& request,
                                               const std::function<Result<std::string>()>& read_body,
                                               const std::function<bridge::Responder()>& respond) const {
  if (request.method != "POST") return BridgeRefusal{405, "the page bridge answers POST requests only"};
  std::string command;
  if (std::string_view address = request.address; address.starts_with(facts_.bridge_base)) {
    address.remove_prefix(facts_.bridge_base.size());
    // The query is cut off before decoding, so "window%3Alist?x=1" gives "window:list" and an
    // encoded "%3F" stays part of the name.
    command = util::percent_decode(address.substr(0, address.find_first_of("?#")));
  }
  if (!request.window_label) return BridgeRefusal{400, bridge::not_allowed_message(command)};
  auto caller = request_caller(*request.window_label, request.committed_address, request.origin);
  // Nothing is granted to pages outside the site: they are refused before their body is read.
  if (!bridge::is_site_page(caller)) return BridgeRefusal{400, bridge::not_allowed_message(command)};
  const auto body = read_body();
  if (!body.ok()) return BridgeRefusal{400, body.error().message};
  auto args = bridge::read_arguments(body.value(), command);
  if (!args.ok()) return BridgeRefusal{400, args.error().message};
  // The command is moved only now, because the refusals and read_arguments above still need it.
  // respond is called last, once nothing can be refused here any more.
  handle(bridge::Invocation{std::move(command), std::move(args).value(), std::move(caller), respond()});
  return std::nullopt;
}

// Failures here go to the responder, since a channel message has no status to answer with.
void ShellCore::accept_message(std::string_view label, std::string_view text, bridge::Responder responder) const {
  auto message = read_channel(text);
  if (!message.ok()) return responder.reject(message.error().message);
  handle(bridge::Invocation{std::move(message.value().command), std::move(message.value().args), channel_caller(label),
                            std::move(responder)});
}

// The token must be the very start of the text; what follows it is the message proper. A text
// without it is refused before any of it is parsed.
Result<bridge::ChannelMessage> ShellCore::read_channel(std::string_view text) const {
  if (!text.starts_with(channel_token_)) return Failure{"the message channel refused the message"};
  text.remove_prefix(channel_token_.size());
  return bridge::read_channel_message(text);
}

// The label is the one the shell passed in, not something read from the message.
bridge::Caller ShellCore::channel_caller(std::string_view label) const {
  // Only a site document holds the token: both origins are the site's.
  const std::string site(bridge::kSiteOrigin);
  return bridge::Caller{std::string(label), std::string(label), site, site};
}

}  // namespace quenlor::shell
