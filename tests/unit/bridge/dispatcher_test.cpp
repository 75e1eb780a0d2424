/*
 * Runs the dispatcher, router, responder and page scripts without a window or a runtime. A test
 * builds an invocation whose responder writes into an Answer, hands it to the dispatcher or
 * router, lets Harness run the queued tasks, and then reads the outcome. The responder holds a
 * reference, so an Answer has to outlive its invocation and any task made from it. The router test
 * puts the grant check in front of the same dispatcher and counts what gets past it.
 */
#include "bridge/dispatcher.hpp"
#include "bridge/page_scripts.hpp"
#include "bridge/router.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace quenlor::bridge {
namespace {

// The count is kept beside the outcome because a second settlement would merely overwrite the
// outcome and go unnoticed.
struct Answer {
  std::optional<Outcome<nlohmann::ordered_json>> outcome;
  int count = 0;
};

// Unless told otherwise, the caller is a site page in window main, the one the grants accept.
Invocation make_invocation(std::string command, nlohmann::json args, Answer& answer,
                           Caller caller = {"main", "main", std::string(kSiteOrigin), std::string(kSiteOrigin)}) {
  return Invocation{std::move(command), std::move(args), std::move(caller),
                    Responder([&answer](Outcome<nlohmann::ordered_json> outcome) {
                      answer.outcome = std::move(outcome);
                      ++answer.count;
                    })};
}

// Gives the same marker for an unanswered command and for a successful one, so a test that must
// tell them apart also looks at the count.
std::string rejection(const Answer& answer) {
  if (!answer.outcome || !std::holds_alternative<Failure>(*answer.outcome)) return "<not rejected>";
  return std::get<Failure>(*answer.outcome).message;
}

// Runs the bodies it is given later, as the runtime would, and records which ran.
struct Harness {
  std::vector<std::function<void()>> tasks;
  std::vector<std::string> ran;
  // Declared after the two vectors, so they exist before it and outlast it. The bodies and the
  // spawn function capture `this`, which ties them to this very object.
  CommandDispatcher dispatcher{
      CommandBodies{
          [this](const std::string& url) -> Outcome<nlohmann::ordered_json> {
            ran.push_back("open_url " + url);
            return nlohmann::json(nullptr);
          },
          [this]() -> Outcome<nlohmann::ordered_json> {
            ran.push_back("check_for_update");
            return nlohmann::ordered_json{{"available", false}, {"version", nullptr}, {"body", nullptr}};
          },
          [this]() -> Outcome<nlohmann::ordered_json> {
            ran.push_back("download_and_install_update");
            return Failure{"无法获取桌面路径"};
          },
          [this]() -> Outcome<nlohmann::ordered_json> {
            ran.push_back("do_install_update");
            // Throws where the body above returns a Failure, so that both ways of failing are
            // covered; the exception's text has to arrive as the rejection message.
            throw std::runtime_error("boom");
          },
      },
      [this](std::function<void()> task) { tasks.push_back(std::move(task)); }};

  void run_all() {
    // The bodies must not queue further tasks, as that would invalidate the iterator of this loop.
    for (auto& task : tasks) task();
    tasks.clear();
  }
};

TEST(Dispatcher, StartsKnownCommandsAsTasksAndAnswersThroughTheResponder) {
  Harness h;
  Answer a1, a2, a3, a4;
  // The invocations are declared after the answers and so are destroyed before them: a responder
  // dropped unanswered still finds its Answer alive. The harness outlives both, so run_all has to
  // empty its queue first.
  auto i1 = make_invocation("open_url", {{"url", "https://example.com/"}, {"extra", 1}}, a1);
  auto i2 = make_invocation("check_for_update", nlohmann::json::object(), a2);
  auto i3 = make_invocation("download_and_install_update", nlohmann::json::object(), a3);
  auto i4 = make_invocation("do_install_update", nlohmann::json::object(), a4);
  for (auto* invocation : {&i1, &i2, &i3, &i4}) EXPECT_TRUE(h.dispatcher.dispatch(*invocation));
  // Nothing ran on the dispatching thread.
  EXPECT_TRUE(h.ran.empty());
  EXPECT_EQ(a1.count + a2.count + a3.count + a4.count, 0);
  h.run_all();
  EXPECT_EQ(h.ran, (std::vector<std::string>{"open_url https://example.com/", "check_for_update",
                                             "download_and_install_update", "do_install_update"}));
  EXPECT_EQ(std::get<nlohmann::ordered_json>(*a1.outcome), nlohmann::ordered_json(nullptr));
  EXPECT_EQ(std::get<nlohmann::ordered_json>(*a2.outcome).dump(), R"({"available":false,"version":null,"body":null})");
  EXPECT_EQ(rejection(a3), "无法获取桌面路径");
  EXPECT_EQ(rejection(a4), "boom");
  // Exactly one settlement each: neither the finished task nor the leftover invocation answers
  // again.
  for (const auto* answer : {&a1, &a2, &a3, &a4}) EXPECT_EQ(answer->count, 1);
}

TEST(Dispatcher, LeavesUnknownNamesAlone) {
  Harness h;
  // Names are matched exactly: other case, a space on either side, a shorter or longer name and
  // the empty string are all unknown, and so is an operation of a module.
  for (const auto* name : {"Open_url", "open_url ", " open_url", "open", "check_for_updates", "", "updater:check"}) {
    Answer answer;
    auto invocation = make_invocation(name, nlohmann::json::object(), answer);
    EXPECT_FALSE(h.dispatcher.dispatch(invocation)) << name;
    // A refused invocation must keep its responder unsettled, because whoever called dispatch
    // still has to answer it.
    EXPECT_FALSE(invocation.responder.settled()) << name;
  }
  EXPECT_TRUE(h.tasks.empty());
}

TEST(Dispatcher, RejectsOpenUrlWithoutAStringUrlBeforeTheBodyRuns) {
  Harness h;
  // In turn: no key, a key in the wrong case, a number, null, and arguments that are an array or a
  // string instead of an object.
  for (const auto& args : {nlohmann::json::object(), nlohmann::json{{"URL", "https://a/"}}, nlohmann::json{{"url", 5}},
                           nlohmann::json{{"url", nullptr}}, nlohmann::json::array(), nlohmann::json("x")}) {
    Answer answer;
    auto invocation = make_invocation("open_url", args, answer);
    // Still true, since the name is known: bad arguments are answered with a rejection and not
    // handed back as an unknown command.
    ASSERT_TRUE(h.dispatcher.dispatch(invocation));
    h.run_all();
    const auto message = rejection(answer);
    EXPECT_NE(message.find("`url`"), std::string::npos) << message;
    EXPECT_NE(message.find("`open_url`"), std::string::npos) << message;
  }
  EXPECT_TRUE(h.ran.empty());
}

TEST(Router, RejectsWithTheCommandSurfaceTexts) {
  Harness h;
  int operations = 0;
  // The dispatcher gets the invocation by reference, so an unknown name leaves it intact for the
  // router; the operation handler takes it by value and owns the answer.
  Router router(GrantTable::compiled(), [&](Invocation& invocation) { return h.dispatcher.dispatch(invocation); }, [&](Invocation invocation) {
    ++operations;
    invocation.responder.resolve("answered");
  });
  const Caller external{"external", "external", "https://example.com", "https://example.com"};
  const struct {
    std::string name;
    Caller caller;
    std::string expected;
  } cases[] = {
      {"Open_url", {"main", "main", std::string(kSiteOrigin), std::string(kSiteOrigin)}, "Command Open_url not found"},
      {"open_url", external, "Command open_url not allowed by ACL"},
      {"check_for_update", external, "Command check_for_update not allowed by ACL"},
      {"updater:check", external, "Command updater:check not allowed by ACL"},
      {"window:close", {"main", "main", std::string(kSiteOrigin), std::string(kSiteOrigin)},
       "Command window:close not allowed by ACL"},
  };
  for (const auto& c : cases) {
    Answer answer;
    router.handle(make_invocation(c.name, nlohmann::json::object(), answer, c.caller));
    EXPECT_EQ(rejection(answer), c.expected);
    EXPECT_EQ(answer.count, 1);
  }
  // Each refusal came before the operation handler ran or a task was queued.
  EXPECT_EQ(operations, 0);
  EXPECT_TRUE(h.tasks.empty());

  Answer granted;
  router.handle(make_invocation("window:is_maximized", nlohmann::json::object(), granted));
  // The handler answers within the call, so nothing has to be run before the answer is read.
  EXPECT_EQ(operations, 1);
  EXPECT_EQ(std::get<nlohmann::ordered_json>(*granted.outcome), "answered");
}

TEST(Responder, SettlesOnceAndRejectsWhenDroppedUnanswered) {
  Answer answer;
  {
    // The inner block ends both responders before the count is read. The moved-from one must stay
    // silent when destroyed, and of the two settlements only the first, the value 1, gets through.
    Responder responder([&](Outcome<nlohmann::ordered_json> outcome) {
      answer.outcome = std::move(outcome);
      ++answer.count;
    });
    Responder moved(std::move(responder));
    moved.resolve(1);
    moved.reject("late");
  }
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(std::get<nlohmann::ordered_json>(*answer.outcome), 1);

  Answer dropped;
  { auto invocation = make_invocation("x", {}, dropped); }
  EXPECT_EQ(dropped.count, 1);
  EXPECT_NE(rejection(dropped), "<not rejected>");
}

TEST(Responder, CanBeSettledFromAnotherThread) {
  Answer answer;
  Responder responder([&](Outcome<nlohmann::ordered_json> outcome) {
    answer.outcome = std::move(outcome);
    ++answer.count;
  });
  // The responder moves into the thread, and join comes before the count is read, so the worker's
  // writes are visible here without a lock.
  std::thread([r = std::move(responder)]() mutable { r.resolve("from a worker"); }).join();
  EXPECT_EQ(answer.count, 1);
}

TEST(PageScripts, LinkScriptIsTheExactText) {
  const auto script = same_window_link_script();
  EXPECT_EQ(script.size(), 359u);
  // The indentation belongs to the text: a newline and 16 spaces make the first 17 characters, a
  // newline and 12 spaces the last 13.
  EXPECT_EQ(script.substr(0, 17), "\n                ");
  EXPECT_EQ(script.substr(script.size() - 13), "\n            ");
  EXPECT_NE(script.find("e.target.closest('a[target=_blank]')"), std::string_view::npos);
}

TEST(PageScripts, DocumentScriptsCarryThePlaceAndNoPlaceholders) {
  DocumentScriptSettings settings;
  settings.window_label = "ma'in</script>";
  settings.webview_label = "main";
  settings.ipc_base = "quenlor-ipc://localhost/";
  const auto text = shell_document_scripts(settings);
  EXPECT_EQ(text.find('@'), std::string::npos);
  EXPECT_NE(text.find("'quenlor-ipc://localhost/'"), std::string::npos);
  EXPECT_NE(text.find(R"("ma'in\u003c/script>")"), std::string::npos);
  EXPECT_NE(bridge_global_script().find("__QUENLOR__"), std::string::npos);
  EXPECT_NE(updater_global_script().find("updater:download_and_install"), std::string::npos);
  // E2 80 A8 is U+2028, a line separator that older JavaScript does not accept raw in a string.
  // The literal is split because the "b" would otherwise be read as another hex digit of \xA8.
  EXPECT_EQ(js_string("a\xE2\x80\xA8" "b\"<"), R"("a\u2028b\"\u003c")");
}

}  // namespace
}  // namespace quenlor::bridge
