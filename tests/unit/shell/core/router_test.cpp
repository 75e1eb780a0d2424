// The router over its tables: where each name goes for each caller, and the texts it rejects with.
#include "shell/core/router.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quenlor::shell {
namespace {

using namespace bridge;

using Answer = std::optional<Result<nlohmann::ordered_json>>;

const std::string kSite(kSiteOrigin);
// The default caller: a page of the site in window "main", the one the grants are made for.
const Caller kSiteMain{"main", "main", kSite, kSite};

// The responder holds `answer` by reference, so `answer` must outlive the invocation and whatever
// the responder is moved into.
Invocation make_invocation(std::string command, Answer& answer, Caller caller = kSiteMain,
                           nlohmann::json args = nlohmann::json::object()) {
  return Invocation{std::move(command), std::move(args), std::move(caller),
                    Responder([&answer](Result<nlohmann::ordered_json> outcome) { answer = std::move(outcome); })};
}

// Expects a string as the value, which holds because the handlers below resolve with the command's
// own name.
std::string text_of(const Answer& answer) {
  if (!answer) return "<unanswered>";
  return answer->ok() ? "ran " + answer->value().get<std::string>() : answer->error().message;
}

// The handlers keep a pointer to this object to fill `ran`, so it must stay where it was built: a
// copy's router would still write into the first one's list.
struct Tables {
  std::vector<std::string> ran;
  Router router;

  // The first table is keyed by whole command names, the second by the part before the colon:
  // "window:is_maximized" reaches the handler stored under "window", which still sees the full
  // name.
  Tables()
      : router(GrantTable::for_site_pages("main", builtin_groups()), handlers({"open_url", "check_for_update"}),
               handlers({"window", "menu"})) {}

  HandlerTable handlers(std::initializer_list<const char*> names) {
    HandlerTable table;
    for (const char* name : names) {
      table.emplace(name, [this](Invocation invocation, const AppPtr&) {
        ran.push_back(invocation.command);
        invocation.responder.resolve(invocation.command);
      });
    }
    return table;
  }
};

// The refusal depends on the caller as well as the name. "Open_url" is "not found" for the site's
// page but "not allowed by ACL" for an outside page, so callers without grants do not learn which
// names exist.
TEST(Router, SendsEachNameWhereItsCallerMayGo) {
  const Caller external{"external", "external", "https://example.com", "https://example.com"};
  const Caller outside_in_main{"main", "main", "http://127.0.0.1:8000", "http://127.0.0.1:8000"};
  const Caller site_in_external{"external", "external", kSite, kSite};
  const struct {
    std::string name;
    Caller caller;
    std::string expected;
  } cases[] = {
      {"open_url", kSiteMain, "ran open_url"},
      {"check_for_update", kSiteMain, "ran check_for_update"},
      {"window:is_maximized", kSiteMain, "ran window:is_maximized"},
      {"menu:create", kSiteMain, "ran menu:create"},
      // Names match exactly, byte for byte.
      {"Open_url", kSiteMain, "Command Open_url not found"},
      {"open_url ", kSiteMain, "Command open_url  not found"},
      {"", kSiteMain, "Command  not found"},
      {"nosuchmodule:x", kSiteMain, "Command nosuchmodule:x not found"},
      {"window:", kSiteMain, "Command window: not found"},
      // A module operation the grant table does not hold.
      {"window:close", kSiteMain, "Command window:close not allowed by ACL"},
      // Nothing for pages outside the site or windows other than "main".
      {"open_url", external, "Command open_url not allowed by ACL"},
      {"window:is_maximized", external, "Command window:is_maximized not allowed by ACL"},
      {"open_url", outside_in_main, "Command open_url not allowed by ACL"},
      {"Open_url", outside_in_main, "Command Open_url not allowed by ACL"},
      {"check_for_update", site_in_external, "Command check_for_update not allowed by ACL"},
      {"window:is_maximized", site_in_external, "Command window:is_maximized not allowed by ACL"},
  };
  for (const auto& c : cases) {
    // Fresh tables for each case, so `ran` counts this call alone.
    Tables tables;
    Answer answer;
    // A null app is enough because these handlers ignore it.
    tables.router.handle(make_invocation(c.name, answer, c.caller), nullptr);
    EXPECT_EQ(text_of(answer), c.expected) << "'" << c.name << "' from " << c.caller.window_label;
    // The text alone would not show a handler that ran and was then reported as refused, so the
    // runs are counted too.
    EXPECT_EQ(tables.ran.size(), c.expected.starts_with("ran ") ? 1u : 0u) << c.name;
  }
}

TEST(Responder, SettlesOnceAndRejectsWhenDroppedUnanswered) {
  int count = 0;
  Answer answer;
  {
    // Two responders are destroyed at the end of this scope, the moved-from one and the settled
    // one. The count of 1 shows that neither answers again.
    Responder responder([&](Result<nlohmann::ordered_json> outcome) {
      answer = std::move(outcome);
      ++count;
    });
    Responder moved(std::move(responder));
    moved.resolve("first");
    // Comes after the answer and must be ignored, not replace it.
    moved.reject("late");
  }
  EXPECT_EQ(count, 1);
  EXPECT_EQ(text_of(answer), "ran first");

  // Declared outside the braces because the answer is written when the invocation is destroyed at
  // their end.
  Answer dropped;
  { auto invocation = make_invocation("x", dropped); }
  // Stops the test here if nothing arrived, since the next line reads through the optional.
  ASSERT_TRUE(dropped.has_value());
  EXPECT_FALSE(dropped->ok());
}

}  // namespace
}  // namespace quenlor::shell
