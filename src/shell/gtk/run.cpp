// The GTK shell's start: the event loop, the web context with its persistent storage and private
// schemes, the configured windows, the set-up hook.
#include "shell/gtk/app_handle.hpp"
#include "shell/gtk/shell_state.hpp"

#include <cstdio>

namespace quenlor::shell {

namespace gtk {
namespace {

void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  state().app->exit(101);
}

std::string random_token() {
  GCharPtr first(g_uuid_string_random());
  GCharPtr second(g_uuid_string_random());
  return std::string(first.get()) + std::string(second.get());
}

GObjectPtr<WebKitWebContext> make_web_context(const config::Config& config) {
  // The web view's storage (local storage above all) lives in the XDG data folder and outlasts the run.
  const auto& identifier = config.identity.identifier;
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + identifier;
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + identifier;
  const bool incognito = !config.windows.empty() && config.windows.front().incognito;
  WebKitWebsiteDataManager* manager =
      incognito ? webkit_website_data_manager_new_ephemeral()
                : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                                  cache_dir.c_str(), nullptr);
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager));
  g_object_unref(manager);
  // The site is local and read page by page: no memory cache between pages is needed.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

#ifdef QUENLOR_AUTOMATION
WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer) {
  auto* window = state().find("main");
  return window ? window->view : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  const auto& package = state().context.package;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, package.name.c_str());
  guint64 parts[3] = {0, 0, 0};
  std::sscanf(package.version.c_str(), "%lu.%lu.%lu", &parts[0], &parts[1], &parts[2]);
  webkit_application_info_set_version(info, parts[0], parts[1], parts[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), nullptr);
}
#endif

WindowOptions options_of(const config::WindowConfig& window) {
  WindowOptions options;
  options.label = window.label;
  // The root of the site origin; the configured start page is what the site answers there.
  options.url = std::string(bridge::kSiteOrigin) + "/";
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
  return options;
}

gboolean on_ready(gpointer) {
  auto& shell = state();
  for (const auto& window : shell.context.config.windows) {
    if (!window.create_at_start) continue;
    if (const auto done = shell.create_window(options_of(window)); !succeeded(done)) {
      fatal("Failed to setup app: " + std::get<Failure>(done).message);
    }
  }
  if (shell.builder.setup) {
    if (const auto done = shell.builder.setup(shell.app); !succeeded(done)) {
      fatal("Failed to setup app: " + std::get<Failure>(done).message);
    }
  }
  if (shell.windows.empty()) gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace
}  // namespace gtk

int run(Builder builder, AppContext context) {
  using namespace gtk;
  auto& shell = state();
  shell.main_thread = std::this_thread::get_id();
  shell.app = make_app_handle();
  shell.context = std::move(context);
  shell.builder = std::move(builder);

  g_set_prgname("quenlor");
  g_set_application_name(shell.context.config.identity.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "error while running application: cannot open the display\n");
    return 101;
  }
  if (!shell.context.site) {
    std::fprintf(stderr, "error while running application: no site store\n");
    return 101;
  }
  for (const auto& extension : shell.builder.extensions) {
    if (!extension.init) continue;
    if (const auto done = extension.init(shell.context); !succeeded(done)) {
      std::fprintf(stderr, "error while running application: %s\n", std::get<Failure>(done).message.c_str());
      return 101;
    }
  }
  shell.channel_token = random_token();
  shell.web_context = make_web_context(shell.context.config);
  register_schemes(shell.web_context.get());
#ifdef QUENLOR_AUTOMATION
  shell.automation = true;
  webkit_web_context_set_automation_allowed(shell.web_context.get(), TRUE);
  g_signal_connect(shell.web_context.get(), "automation-started", G_CALLBACK(on_automation_started), nullptr);
#endif
  shell.router.emplace(
      shell.context.grants,
      [](bridge::Invocation& invocation) {
        auto& current = state();
        return current.builder.commands && current.builder.commands(invocation, current.app);
      },
      answer_operation);

  g_idle_add_full(G_PRIORITY_HIGH, on_ready, nullptr, nullptr);
  gtk_main();
  return 0;
}

}  // namespace quenlor::shell
