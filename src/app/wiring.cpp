#include "app/wiring.hpp"

#include "app/update_host.hpp"
#include "bridge/page_scripts.hpp"
#include "bridge/arguments.hpp"
#include "runtime/runtime.hpp"
#include "util/url.hpp"

#include <asio/post.hpp>

#include <cstdio>

namespace quenlor::app {

namespace {

constexpr std::string_view kMainWindow = "main";
constexpr std::string_view kExternalWindow = "external";

using Answer = Result<nlohmann::ordered_json>;
using Body = std::function<Answer(const bridge::Invocation& call, const shell::AppPtr& app)>;

// A command's task: the body runs on the runtime and settles the page's promise there; nobody
// keeps the task's handle. An exception from the body is the command's failure. (The update
// service starts tasks of its own: its commands go to it directly.)
shell::Handler detached(Body body, Spawn spawn) {
  return [body = std::move(body), spawn = std::move(spawn)](bridge::Invocation invocation, const shell::AppPtr& app) {
    auto owned = std::make_shared<bridge::Invocation>(std::move(invocation));
    spawn([owned, body, app] {
      Answer answer = Failure{"the command failed"};
      try {
        answer = body(*owned, app);
      } catch (const std::exception& error) {
        answer = Failure{error.what()};
      } catch (...) {
        answer = Failure{"the command failed"};
      }
      owned->responder.settle(std::move(answer));
    });
  };
}

// Hands the invocation to the update service, which starts its own task on the runtime and
// replies from there; the page's promise is settled with the reply.
update::Reply settle_with(bridge::Invocation invocation) {
  auto owned = std::make_shared<bridge::Invocation>(std::move(invocation));
  return [owned](Result<update::Answer> answer) { owned->responder.settle(std::move(answer)); };
}

using UpdateCommand = void (update::UpdateService::*)(std::shared_ptr<update::UpdateHost>, update::Reply);

shell::Handler update_command(UpdateServicePtr updates, UpdateCommand command) {
  return [updates = std::move(updates), command](bridge::Invocation invocation, const shell::AppPtr& app) {
    ((*updates).*command)(std::make_shared<ShellUpdateHost>(app), settle_with(std::move(invocation)));
  };
}

}  // namespace

void spawn_on_runtime(std::function<void()> task) { asio::post(runtime::get(), std::move(task)); }

shell::HandlerTable command_table(const UpdateServicePtr& updates, Spawn spawn) {
  const auto open = [](const bridge::Invocation& call, const shell::AppPtr& app) -> Answer {
    auto url = bridge::string_argument(call.args, "url", "open_url");
    if (!url.ok()) return url.error();
    return open_url(app, url.value());
  };
  return {
      {"open_url", detached(open, std::move(spawn))},
      {"check_for_update", update_command(updates, &update::UpdateService::check_for_update)},
      {"download_and_install_update", update_command(updates, &update::UpdateService::download_and_install_update)},
      {"do_install_update", update_command(updates, &update::UpdateService::do_install_update)},
  };
}

shell::Handler update_module(UpdateServicePtr updates) {
  return [updates = std::move(updates)](bridge::Invocation invocation, const shell::AppPtr& app) {
    auto operation = invocation.command;
    auto args = std::move(invocation.args);
    updates->call_operation(std::move(operation), std::move(args), std::make_shared<ShellUpdateHost>(app),
                            settle_with(std::move(invocation)));
  };
}

Result<nlohmann::ordered_json> open_url(const shell::AppPtr& app, const std::string& text) {
  return util::parse_url(text).and_then([&](const util::Url& url) {
    // The shell alone keeps the label unique: a second call while the window is open fails there.
    return app->create_window(std::string(kExternalWindow), url.href()).and_then([] {
      return Result<nlohmann::ordered_json>(nullptr);
    });
  });
}

Result<void> set_up(const shell::AppPtr& app, const UpdateServicePtr& updates,
                    const std::function<void()>& start_runtime) {
  shell::AppPtr handle = app;  // the startup check outlives this call
  if (!app->has_window(kMainWindow)) {
    std::fprintf(stderr, "Failed to setup app: there is no window labelled \"main\"\n");
    app->exit(101);
  }
  // Once, in whatever document window "main" holds; a failed evaluation is dropped.
  app->evaluate_script(kMainWindow, std::string(bridge::same_window_link_script()));
  // The runtime's workers start here at the latest; a system that cannot start them cannot run
  // the reader.
  try {
    start_runtime();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "unable to start the asynchronous runtime: %s\n", error.what());
    app->exit(101);
  }
  updates->start_startup_check(std::make_shared<ShellUpdateHost>(std::move(handle)));
  return {};
}

}  // namespace quenlor::app
