#include "app/wiring.hpp"

#include "app/update_host.hpp"
#include "bridge/page_scripts.hpp"
#include "runtime/runtime.hpp"
#include "util/url.hpp"

#include <asio/post.hpp>

#include <cstdio>

namespace quenlor::app {

namespace {

constexpr std::string_view kMainWindow = "main";
constexpr std::string_view kExternalWindow = "external";

Outcome<nlohmann::ordered_json> no_service() { return Failure{"the update service is not running"}; }

}  // namespace

void spawn_on_runtime(std::function<void()> task) { asio::post(runtime::get(), std::move(task)); }

shell::Extension updater_extension(std::shared_ptr<UpdateSlot> slot) {
  shell::Extension extension;
  extension.name = "updater";
  extension.init = [slot](const shell::AppContext& context) -> shell::Done {
    const auto settings = context.config.extensions.count("updater") ? context.config.extensions.at("updater")
                                                                      : nlohmann::json::object();
    auto created = update::UpdateService::create(settings, context.package.version, context.package.name);
    if (const auto* failure = std::get_if<Failure>(&created)) return *failure;
    slot->service = std::get<std::shared_ptr<update::UpdateService>>(std::move(created));
    return std::monostate{};
  };
  extension.handle = [slot](bridge::Invocation invocation, const shell::AppPtr& app) {
    auto owned = std::make_shared<bridge::Invocation>(std::move(invocation));
    spawn_on_runtime([slot, owned, app] {
      if (!slot->service) return owned->responder.settle(no_service());
      ShellUpdateHost host(app);
      owned->responder.settle(slot->service->call_operation(owned->command, owned->args, host));
    });
  };
  return extension;
}

std::function<bool(bridge::Invocation&, const shell::AppPtr&)> command_dispatcher(std::shared_ptr<UpdateSlot> slot,
                                                                                  bridge::Spawn spawn) {
  return [slot, spawn](bridge::Invocation& invocation, const shell::AppPtr& app) {
    const auto with_service = [slot, app](auto method) {
      return [slot, app, method]() -> Outcome<nlohmann::ordered_json> {
        if (!slot->service) return no_service();
        ShellUpdateHost host(app);
        return ((*slot->service).*method)(host);
      };
    };
    const bridge::CommandDispatcher dispatcher(
        bridge::CommandBodies{
            [app](const std::string& url) { return open_url(app, url); },
            with_service(&update::UpdateService::check_for_update),
            with_service(&update::UpdateService::download_and_install_update),
            with_service(&update::UpdateService::do_install_update),
        },
        spawn);
    return dispatcher.dispatch(invocation);
  };
}

Outcome<nlohmann::ordered_json> open_url(const shell::AppPtr& app, const std::string& text) {
  auto parsed = util::parse_url(text);
  if (const auto* failure = std::get_if<Failure>(&parsed)) return *failure;
  // The shell alone keeps the label unique: a second call while the window is open fails there.
  auto created = app->create_window(std::string(kExternalWindow), std::get<util::Url>(parsed).href());
  if (const auto* failure = std::get_if<Failure>(&created)) return *failure;
  return nlohmann::json(nullptr);
}

shell::Done set_up(const shell::AppPtr& app, const std::shared_ptr<UpdateSlot>& slot,
                   const std::function<void()>& start_runtime) {
  shell::AppPtr handle = app;  // the clone the startup check keeps
  if (!app->has_window(kMainWindow)) {
    std::fprintf(stderr, "Failed to setup app: there is no window labelled \"main\"\n");
    app->exit(101);
  }
  // Once, in whatever document window "main" holds; a failed evaluation is dropped.
  app->evaluate_script(kMainWindow, std::string(bridge::same_window_link_script()));
  try {
    start_runtime();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "unable to start the asynchronous runtime: %s\n", error.what());
    app->exit(101);
  }
  if (slot->service) slot->service->start_startup_check(std::make_shared<ShellUpdateHost>(std::move(handle)));
  return std::monostate{};
}

}  // namespace quenlor::app
