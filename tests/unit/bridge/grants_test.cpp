#include "bridge/grants.hpp"
#include "bridge/router.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace quenlor::bridge {
namespace {

Caller site_main() { return {"main", "main", std::string(kSiteOrigin), std::string(kSiteOrigin)}; }

TEST(GrantTable, HoldsTheOperationsOfEachGroupOnceForWindowMainAndTheSiteOrigin) {
  const std::map<std::string_view, std::size_t> expected = {
      {"app", 7},  {"event", 4},     {"image", 5},   {"menu", 22},    {"path", 8},
      {"resources", 1}, {"tray", 11}, {"webview", 4}, {"window", 26}, {"updater", 4}};
  std::map<std::string_view, std::size_t> counted;
  for (const auto& group : granted_groups()) counted[group.module] = group.operations.size();
  EXPECT_EQ(counted, expected);

  const auto table = GrantTable::compiled();
  ASSERT_EQ(table.grants().size(), 92u);
  std::set<std::string> names;
  for (const auto& grant : table.grants()) {
    names.insert(grant.operation);
    EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"});
    EXPECT_TRUE(grant.webview_patterns.empty());
    EXPECT_EQ(grant.origin, OriginKind::local);
    EXPECT_TRUE(is_module_operation(grant.operation)) << grant.operation;
  }
  EXPECT_EQ(names.size(), 92u);
  for (const auto name : {"updater:check", "updater:download", "updater:install", "updater:download_and_install",
                          "window:toggle_maximize", "window:is_maximized", "app:version", "path:join"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
}

TEST(GrantTable, AllowsOnlySitePagesInWindowMain) {
  const auto table = GrantTable::compiled();
  const std::string site(kSiteOrigin);
  struct Case {
    Caller caller;
    bool allowed;
  };
  const Case cases[] = {
      {site_main(), true},
      {{"external", "external", site, site}, false},
      {{"main", "main", "https://example.com", "https://example.com"}, false},
      // a site page that embeds an outside frame: the frame's request carries the outside origin
      {{"main", "main", site, "https://example.com"}, false},
      // the page's document left the site while an old request was in flight
      {{"main", "main", "https://example.com", site}, false},
      {{"main", "main", "quenlor://localhost:1", site}, false},
      {{"main", "main", "", ""}, false},
      {{"Main", "Main", site, site}, false},
      {{"main2", "main2", site, site}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table.allows("updater:check", c.caller), c.allowed)
        << c.caller.window_label << " " << c.caller.page_origin << " " << c.caller.request_origin;
  }
  EXPECT_FALSE(table.allows("window:set_title", site_main()));
  EXPECT_FALSE(table.allows("open_url", site_main()));
}

TEST(GrantTable, WindowPatternsAreGlobs) {
  const struct {
    std::string_view pattern, text;
    bool match;
  } cases[] = {{"main", "main", true},   {"main", "mai", false},    {"main", "mainx", false}, {"*", "", true},
               {"*", "external", true},  {"ma*", "main", true},     {"*n", "main", true},      {"m*i*n", "main", true},
               {"m*x", "main", false},   {"", "", true},            {"", "main", false},       {"a*b*c", "aXbYbc", true}};
  for (const auto& c : cases) EXPECT_EQ(matches_pattern(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST(Route, SendsEachNameWhereItBelongs) {
  const auto table = GrantTable::compiled();
  const std::string site(kSiteOrigin);
  const Caller external{"external", "external", "http://127.0.0.1:8000", "http://127.0.0.1:8000"};
  const Caller outside_in_main{"main", "main", "http://127.0.0.1:8000", "http://127.0.0.1:8000"};
  const struct {
    std::string_view name;
    Caller caller;
    Route route;
  } cases[] = {
      {"open_url", site_main(), Route::command},
      {"check_for_update", site_main(), Route::command},
      {"download_and_install_update", site_main(), Route::command},
      {"do_install_update", site_main(), Route::command},
      {"Open_url", site_main(), Route::not_found},
      {"open_url ", site_main(), Route::not_found},
      {"OPEN_URL", site_main(), Route::not_found},
      {"", site_main(), Route::not_found},
      {"updater:check", site_main(), Route::module_operation},
      {"menu:create", site_main(), Route::module_operation},
      {"window:close", site_main(), Route::not_allowed},
      {"nosuchmodule:x", site_main(), Route::not_found},
      {"open_url", external, Route::not_allowed},
      {"check_for_update", external, Route::not_allowed},
      {"updater:check", external, Route::not_allowed},
      {"open_url", outside_in_main, Route::not_allowed},
      {"updater:check", outside_in_main, Route::not_allowed},
      {"check_for_update", {"external", "external", site, site}, Route::not_allowed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(route(c.name, c.caller, table), c.route) << c.name << " from " << c.caller.window_label;
  }
}

}  // namespace
}  // namespace quenlor::bridge
