// The shell core without a display: who a message's caller is, the channel's token, the shell's
// own modules, and the router that joins them with the program's commands.
#include "shell/core/shell_core.hpp"
#include "support/recording_app.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace quenlor::shell {
namespace {

using Answer = std::optional<Result<nlohmann::ordered_json>>;

// Here the site's pages already have the origin the grants use, so it needs no translation.
BackendFacts webkit_facts() { return {"quenlor://localhost", "quenlor-ipc://localhost/", "quenlor", {}}; }
BackendFacts http_facts() { return {"http://quenlor.localhost", "http://ipc.localhost/", "", {}}; }

// The order of the members matters: `app` must exist before `core` is built from it. The test
// keeps its own share of `app`, so it can add windows and read what was recorded while the core
// uses the same object.
struct Core {
  std::shared_ptr<test_support::RecordingApp> app = std::make_shared<test_support::RecordingApp>();
  std::vector<std::string> ran;  // "<command> <args>" of each command that ran
  ShellCore core;

  // `application` runs before `core` exists. That works because it only stores `this` in the
  // command for later and reads no member.
  explicit Core(BackendFacts facts = webkit_facts()) : core(application(), app, std::move(facts)) {}

  Application application() {
    Application application;
    application.context.grants = bridge::GrantTable::for_site_pages("main", bridge::builtin_groups());
    application.context.package.name = "Quenlor";
    application.context.config.identity.identifier = "com.zelk.desktop";
    application.commands.emplace("open_url", [this](bridge::Invocation invocation, const AppPtr&) {
      // Written down before the answer, so a test can tell a command that ran from one that was
      // refused.
      ran.push_back(invocation.command + " " + invocation.args.dump());
      // A successful "open_url" therefore reads "null" in the expected texts.
      invocation.responder.resolve(nullptr);
    });
    return application;
  }

  // Returns the outcome as text: the value's JSON, or the message after "rejected: ".
  std::string call(std::string name, nlohmann::json args, bridge::Caller caller) {
    Answer answer;
    core.handle(
        bridge::Invocation{std::move(name), std::move(args), std::move(caller),
                           bridge::Responder([&](Result<nlohmann::ordered_json> got) { answer = std::move(got); })});
    if (!answer) return "<unanswered>";
    return answer->ok() ? answer->value().dump() : "rejected: " + answer->error().message;
  }
  // Speaks as window "main" over the message channel, a caller the grants accept.
  std::string call(std::string name, nlohmann::json args = nlohmann::json::object()) {
    return call(std::move(name), std::move(args), core.channel_caller("main"));
  }
};

TEST(ShellCore, FormsTheCallersOriginInTheOneFormTheGrantsKnow) {
  const struct {
    BackendFacts facts;
    const char* address;
    const char* origin;
  } cases[] = {
      {webkit_facts(), "quenlor://localhost/zelk/1.html#x", "quenlor://localhost"},
      {webkit_facts(), "quenlor://localhost:1/", "quenlor://localhost:1"},
      {webkit_facts(), "https://Example.com:443/a", "https://example.com"},
      {webkit_facts(), "http://127.0.0.1:8000/r", "http://127.0.0.1:8000"},
      {webkit_facts(), "about:blank", "null"},
      {webkit_facts(), "", "null"},
      {webkit_facts(), "not an address", "null"},
      {http_facts(), "http://quenlor.localhost/index.html", "quenlor://localhost"},
      {http_facts(), "quenlor://localhost/", "quenlor://localhost"},
      {http_facts(), "http://quenlor.localhost.evil.example/", "http://quenlor.localhost.evil.example"},
  };
  for (const auto& c : cases) {
    Core core(c.facts);
    EXPECT_EQ(core.core.caller_origin(c.address), c.origin) << c.address;
  }
}

// The checks run in order: the method, then the caller, then the body. A request that fails one of
// the first two is refused with its body unread, which `body_read` pins down. The first row also
// shows how the command's name is read from the address: "%5F" becomes "_", and the query and
// fragment are dropped.
TEST(ShellCore, ABridgeRequestIsReadOnlyFromASitePageInOneOfOurWindows) {
  const std::string main = "main";
  const struct {
    const char* method;
    const char* address;
    // Null stands for a request that comes from none of the program's windows.
    const std::string* window;
    const char* committed;
    const char* body;
    const char* expected;  // "command <name> <args>" or "<status> <text>"
    bool body_read;
  } cases[] = {
      {"POST", "quenlor-ipc://localhost/open%5Furl?x#y", &main, "quenlor://localhost/index.html", R"({"url":"u"})",
       R"(command open_url {"url":"u"})", true},
      {"GET", "quenlor-ipc://localhost/open_url", &main, "quenlor://localhost/", "{}",
       "405 the page bridge answers POST requests only", false},
      {"POST", "quenlor-ipc://localhost/open_url", nullptr, "", "{}", "400 Command open_url not allowed by ACL", false},
      {"POST", "quenlor-ipc://localhost/open_url", &main, "https://outside.example/", "{}",
       "400 Command open_url not allowed by ACL", false},
      {"POST", "quenlor-ipc://localhost/open_url", &main, "quenlor://localhost/", "[[", "400", true},
  };
  for (const auto& c : cases) {
    Core core;
    bool read = false;
    Answer answer;
    // The body and the responder are passed as functions so that `accept` can put off reading and
    // creating them until the request has passed its checks. It returns a refusal, or nothing when
    // the command was taken on.
    const auto refusal = core.core.accept(
        {c.method, c.address, "quenlor://localhost", c.window, c.committed},
        [&] {
          read = true;
          return Result<std::string>(std::string(c.body));
        },
        [&] { return bridge::Responder([&](Result<nlohmann::ordered_json> got) { answer = std::move(got); }); });
    std::string got;
    if (refusal) {
      got = std::to_string(refusal->status) + " " + refusal->text;
      EXPECT_FALSE(answer.has_value()) << "a refused request gets no responder";
    } else {
      // Has to stop the test when nothing ran, because the next line takes the front of the list.
      ASSERT_EQ(core.ran.size(), 1u) << c.method << " " << c.address;
      got = "command " + core.ran.front();
      EXPECT_TRUE(answer.has_value() && answer->ok());
    }
    // Only the start is compared: for the body "[[" the table gives just the status, since the
    // rest of the text is not fixed here.
    EXPECT_TRUE(got.starts_with(c.expected)) << got;
    EXPECT_EQ(read, c.body_read) << c.method << " " << c.committed;
  }
}

// Both the committed document and the request's origin must be the site's. Either one from outside
// is enough for a refusal, whatever the other says.
TEST(ShellCore, ARequestIsJudgedByTheCommittedDocumentAndTheRequestsOrigin) {
  Core core;
  const struct {
    const char* committed;
    const char* request_origin;
    const char* expected;
  } cases[] = {
      {"quenlor://localhost/index.html", "quenlor://localhost", "null"},
      {"https://outside.example/", "https://outside.example", "rejected: Command open_url not allowed by ACL"},
      // An outside page whose redirect into the site is still loading: its document is outside.
      {"https://outside.example/redirect", "quenlor://localhost", "rejected: Command open_url not allowed by ACL"},
      {"quenlor://localhost/", "https://outside.example", "rejected: Command open_url not allowed by ACL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core.call("open_url", {}, core.core.request_caller("main", c.committed, c.request_origin)), c.expected)
        << c.committed << " " << c.request_origin;
  }
  // One core serves all four rows, so a single run means that only the first row reached the
  // command.
  EXPECT_EQ(core.ran.size(), 1u);
}

TEST(ShellCore, TheChannelTakesOnlyMessagesCarryingTheToken) {
  Core core;
  // The page learns the token from this script, so the test takes it from there as well.
  const auto scripts = core.core.document_scripts("main");
  // The token is the quoted text that follows "var token = " in the channel script.
  const auto at = scripts.find("var token = '") + 13;
  // The offset `at` is just past the opening quote, 13 characters after the start of "var token =
  // '", and the token runs to the next quote.
  const auto token = scripts.substr(at, scripts.find('\'', at) - at);
  ASSERT_EQ(token.size(), 64u);
  EXPECT_NE(token, Core().core.document_scripts("main").substr(at, 64)) << "a fresh token per run";

  // The token stands directly before the JSON, with no separator, and is cut off before the rest
  // is parsed.
  const auto read = core.core.read_channel(token + R"({"cmd":"open_url","args":{"url":"u"}})");
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read.value().command, "open_url");
  // No token, one character too many before it, its first character missing, and an empty message.
  // The token must be complete and at the very start; merely containing it is not enough.
  for (const std::string& text :
       {std::string(R"({"cmd":"open_url"})"), "x" + token + "{}", token.substr(1) + "{}", std::string()}) {
    const auto refused = core.core.read_channel(text);
    ASSERT_FALSE(refused.ok()) << text;
    // The same text for each kind of mistake, so the answer does not tell how close a message
    // came.
    EXPECT_EQ(refused.error().message, "the message channel refused the message");
  }

  // A message taken whole: with the token it runs its command, without it the page reads why.
  for (const auto& [text, expected] :
       {std::pair{token + R"({"cmd":"open_url","args":{"url":"u"}})", "null"},
        std::pair{std::string(R"({"cmd":"open_url"})"), "rejected: the message channel refused the message"}}) {
    Answer answer;
    // Returns nothing: a refusal reaches the page through the responder, unlike `accept`, which
    // hands it back to the backend.
    core.core.accept_message("main", text,
                             bridge::Responder([&](Result<nlohmann::ordered_json> got) { answer = std::move(got); }));
    ASSERT_TRUE(answer.has_value()) << text;
    EXPECT_EQ(answer->ok() ? answer->value().dump() : "rejected: " + answer->error().message, expected);
  }
  // One entry, from `accept_message`. The earlier successful `read_channel` only parsed its
  // message and ran nothing.
  EXPECT_EQ(core.ran, std::vector<std::string>{R"(open_url {"url":"u"})"});
}

TEST(BuiltinModules, AnswerTheShellsOwnOperations) {
#ifdef _WIN32
  // The expected text is JSON, where each backslash is doubled: it stands for \a\c\d. In both
  // forms "b/../c" is reduced to "c", and the leading slash of "/d" does not restart the path.
  const char* joined = R"("\\a\\c\\d")";  // Windows writes its own separator
#else
  const char* joined = R"("/a/c/d")";
#endif
  Core core;
  // Window "main" is there from the start, so the core now knows two windows.
  core.app->windows.insert("external");
  // Empty braces make the arguments a null JSON value, which the operations must accept as no
  // arguments. Without a label a window operation applies to the caller's own window, "main"; a
  // label that names no window is rejected, not sent to the caller's window instead.
  const struct {
    const char* name;
    nlohmann::json args;
    const char* expected;
  } cases[] = {
      {"app:name", {}, R"("Quenlor")"},
      {"app:identifier", {}, R"("com.zelk.desktop")"},
      {"app:shell_version", {}, R"("2.50.0")"},
      {"path:join", {{"paths", {"/a", "b/../c", "/d"}}}, joined},
      {"path:basename", {{"path", "/a/b.html"}, {"ext", ".html"}}, R"("b")"},
      {"path:dirname", {{"path", "b"}}, R"(".")"},
      {"path:resolve_directory", {{"directory", "nowhere"}}, "rejected: unknown folder: nowhere"},
      {"window:list", {}, R"(["external","main"])"},
      {"window:is_maximized", {}, R"({"operation":"window:is_maximized","label":"main"})"},
      {"window:title", {{"label", "external"}}, R"({"operation":"window:title","label":"external"})"},
      {"window:title", {{"label", "gone"}}, "rejected: 窗口不存在"},
      {"event:emit_to", {{"event", "e"}, {"target", "gone"}}, "rejected: 窗口不存在"},
      {"event:emit",
       {{"event", "bad name!"}},
       "rejected: an event name holds letters, digits, '-', '/', ':' and '_' only"},
      {"menu:create", {}, "rejected: menu:create is not supported on this platform"},
      {"window:set_theme", {{"theme", "dark"}}, "null"},
      {"window:set_theme", {{"theme", "light"}, {"label", "external"}}, "null"},
      {"window:set_theme", {{"theme", "night"}}, R"(rejected: window:set_theme takes the theme "dark" or "light")"},
      {"window:set_theme", {}, R"(rejected: window:set_theme takes the theme "dark" or "light")"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(core.call(c.name, c.args), c.expected) << c.name;
  // Two entries for four theme calls: the unknown and the absent theme were rejected before the
  // app was touched. True stands for dark.
  EXPECT_EQ(core.app->themes, (std::vector<std::pair<std::string, bool>>{{"main", true}, {"external", false}}));
}

// The first call evaluates a script in both windows and the second in "main" alone, which makes
// three entries. The second also leaves out the payload, which is allowed.
TEST(BuiltinModules, EmitReachesEveryWindowAndEmitToOnlyItsTarget) {
  Core core;
  core.app->windows.insert("external");
  EXPECT_EQ(core.call("event:emit", {{"event", "quenlor://ping"}, {"payload", 1}}), "null");
  EXPECT_EQ(core.call("event:emit_to", {{"event", "quenlor://ping"}, {"target", "main"}}), "null");
  std::vector<std::string> labels;
  for (const auto& [label, script] : core.app->evaluated) {
    labels.push_back(label);
    EXPECT_NE(script.find("deliver('quenlor://ping'"), std::string::npos);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"external", "main", "main"}));
}

// Both backends answer with their own site origin, never with what a request names.
TEST(ShellCore, AllowsTheSiteOriginAloneToReadItsAnswers) {
  EXPECT_EQ(Core().core.allowed_origin(), "quenlor://localhost");
  EXPECT_EQ(Core(http_facts()).core.allowed_origin(), "http://quenlor.localhost");
}

// The first page window "main" finishes is reported once; other windows' pages are not.
TEST(ShellCore, ReportsTheFirstPageOfWindowMainOnce) {
  // The callback below holds this by reference, so it is declared before the core and outlives it.
  int reports = 0;
  Application application;
  application.first_page_shown = [&reports] { ++reports; };
  // Built directly because the `Core` helper sets no `first_page_shown`.
  ShellCore core(std::move(application), std::make_shared<test_support::RecordingApp>(), webkit_facts());
  // A page in another window comes first on purpose: it must neither be reported nor use up the
  // one report.
  core.page_shown("external");
  EXPECT_EQ(reports, 0);
  core.page_shown("main");
  core.page_shown("main");
  EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace quenlor::shell
