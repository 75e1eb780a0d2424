/*
 * Checks the table that decides which page may call which operation. The tests build it from the
 * built-in groups for window main, then look at its entries, ask it about different callers, and
 * try the label patterns on their own. A caller passes only if its window label, page origin and
 * request origin all fit.
 */
#include "bridge/grants.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace quenlor::bridge {
namespace {

Caller site_main() { return {"main", "main", std::string(kSiteOrigin), std::string(kSiteOrigin)}; }

TEST(GrantTable, HoldsTheOperationsOfEachBuiltinGroupOnceForTheGivenWindow) {
  const std::map<std::string_view, std::size_t> expected = {{"app", 7},   {"event", 4},   {"image", 5},
                                                            {"menu", 22}, {"path", 8},    {"resources", 1},
                                                            {"tray", 11}, {"webview", 4}, {"window", 27}};
  std::map<std::string_view, std::size_t> counted;
  for (const auto& group : builtin_groups())
    counted[group.module] = group.operations.size();
  // Comparing whole maps also catches a group that was added or removed; the nine sizes add up to
  // the 89 grants asserted below.
  EXPECT_EQ(counted, expected);

  const auto table = GrantTable::for_site_pages("main", builtin_groups());
  ASSERT_EQ(table.grants().size(), 89u);
  std::set<std::string> names;
  for (const auto& grant : table.grants()) {
    names.insert(grant.operation);
    EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"});
    EXPECT_TRUE(grant.webview_patterns.empty());
    EXPECT_EQ(grant.origin, OriginKind::local);
    EXPECT_NE(grant.operation.find(':'), std::string::npos) << grant.operation;
  }
  // As many distinct names as grants, so no operation is granted twice.
  EXPECT_EQ(names.size(), 89u);
}

TEST(GrantTable, AllowsOnlySitePagesInWindowMain) {
  const auto table = GrantTable::for_site_pages("main", builtin_groups());
  const std::string site(kSiteOrigin);
  struct Case {
    Caller caller;
    bool allowed;
  };
  // Most refusals spoil one thing at a time: the label, the page's origin or the request's. Labels
  // are case-sensitive and must match whole, so "Main" and "main2" fail, and a port makes another
  // origin.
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
    EXPECT_EQ(table.allows("window:is_maximized", c.caller), c.allowed)
        << c.caller.window_label << " " << c.caller.page_origin << " " << c.caller.request_origin;
  }
  // The caller is the accepted one, so these two fail by name alone: neither is among the built-in
  // grants.
  EXPECT_FALSE(table.allows("window:set_title", site_main()));
  EXPECT_FALSE(table.allows("open_url", site_main()));
}

TEST(GrantTable, WindowPatternsAreGlobs) {
  // A star stands for any run of characters, even none: in "m*i*n" the first takes "a" and the
  // second nothing. In the last case a star has to run past a "b" to reach the final "c". An empty
  // pattern matches only empty text.
  const struct {
    std::string_view pattern, text;
    bool match;
  } cases[] = {{"main", "main", true},  {"main", "mai", false}, {"main", "mainx", false}, {"*", "", true},
               {"*", "external", true}, {"ma*", "main", true},  {"*n", "main", true},     {"m*i*n", "main", true},
               {"m*x", "main", false},  {"", "", true},         {"", "main", false},      {"a*b*c", "aXbYbc", true}};
  for (const auto& c : cases)
    EXPECT_EQ(matches_pattern(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

}  // namespace
}  // namespace quenlor::bridge
