// The GTK backend's start: the event loop, the web engine with its persistent storage and private
// schemes, the shell core, the configured windows and the set-up hook.
#include "shell/gtk/backend.hpp"
#include "shell/gtk/shell_state.hpp"
#include "site/resolver.hpp"

#include <cstdio>

namespace quenlor::shell {

namespace gtk {
namespace {

// Needs the shell core in place, because the exit goes through its app handle. run() therefore
// reports the failures before that point itself, by printing and returning the same code, 101.
void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  state().core->app()->exit(101);
}

BackendFacts webkit_facts() {
  BackendFacts facts;
  facts.site_origin = std::string(site::kSiteScheme) + "://localhost";
  facts.bridge_base = std::string(kBridgeScheme) + "://localhost/";
  facts.message_handler = std::string(kMessageHandler);
  return facts;  // the platform constants' defaults are Linux's
}

GObjectPtr<WebKitWebContext> make_web_engine(const config::Config& config) {
  // The web view's storage (local storage above all) lives in the XDG data folder and outlasts the run.
  const auto& identifier = config.identity.identifier;
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + identifier;
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + identifier;
  const bool incognito = !config.windows.empty() && config.windows.front().incognito;
  GObjectPtr<WebKitWebsiteDataManager> manager(
      incognito ? webkit_website_data_manager_new_ephemeral()
                : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                                  cache_dir.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> engine(webkit_web_context_new_with_website_data_manager(manager.get()));
  // The browser's memory cache: every page of the site loads the same scripts and style sheets
  // (about 1 MB), which are then decoded once rather than asked for and parsed on every page.
  // The site store never changes while the program runs, and the cache ends with it.
  webkit_web_context_set_cache_model(engine.get(), WEBKIT_CACHE_MODEL_WEB_BROWSER);
  return engine;
}

#ifdef QUENLOR_AUTOMATION
WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer) {
  auto* window = state().windows.find("main");
  return window ? window->view : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  const auto& package = state().core->context().package;
  const Owned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), package.name.c_str());
  // Parts that the version text lacks stay 0: "1.4.2" gives 1, 4 and 2, and "1.4" gives 1, 4 and
  // 0.
  guint64 parts[3] = {0, 0, 0};
  std::sscanf(package.version.c_str(), "%lu.%lu.%lu", &parts[0], &parts[1], &parts[2]);
  webkit_application_info_set_version(info.get(), parts[0], parts[1], parts[2]);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), nullptr);
}
#endif

// Runs once, inside the event loop. The windows come before set_up(), so the hook can find them in
// the shell's state.
gboolean on_ready(gpointer) {
  auto& shell = state();
  for (const auto& options : shell.core->start_windows()) {
    if (const auto created = shell.create_window(options); !created.ok()) {
      fatal("Failed to setup app: " + created.error().message);
    }
  }
  if (const auto done = shell.core->set_up(); !done.ok()) fatal("Failed to setup app: " + done.error().message);
  // The loop otherwise ends when forget() removes the last window; with none open, no such call
  // would come.
  if (shell.windows.empty()) gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace
}  // namespace gtk

int run(Application application) {
  using namespace gtk;
  auto& shell = state();
  shell.main_thread = std::this_thread::get_id();
  g_set_prgname("quenlor");
  g_set_application_name(application.context.config.identity.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "error while running application: cannot open the display\n");
    return 101;
  }
  if (!application.context.site) {
    std::fprintf(stderr, "error while running application: no site store\n");
    return 101;
  }
  shell.core.emplace(std::move(application), make_app_handle(), webkit_facts());
  shell.web_engine = make_web_engine(shell.core->context().config);
  register_schemes(shell.web_engine.get());
#ifdef QUENLOR_AUTOMATION
  shell.automation = true;
  webkit_web_context_set_automation_allowed(shell.web_engine.get(), TRUE);
  g_signal_connect(shell.web_engine.get(), "automation-started", G_CALLBACK(on_automation_started), nullptr);
#endif
  g_idle_add_full(G_PRIORITY_HIGH, on_ready, nullptr, nullptr);
  gtk_main();
  shell.loop_ended = true;
  return 0;
}

}  // namespace quenlor::shell
