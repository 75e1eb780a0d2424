// The set-up hook, the command table and open_url against a recording application handle.
#include "app/context.hpp"
#include "app/wiring.hpp"
#include "bridge/page_scripts.hpp"
#include "support/recording_app.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace quenlor::app {
namespace {

using test_support::Exited;
using test_support::RecordingApp;

// Replies at once, from the calling thread, as a service whose task finished at once would.
class CountingService final : public update::UpdateService {
 public:
  int startup_checks = 0;
  std::vector<std::string> ran;
  // Counts instead of checking, so the set-up tests can tell whether start-up got as far as this
  // call.
  void start_startup_check(std::shared_ptr<update::UpdateHost>) override { ++startup_checks; }
  void check_for_update(std::shared_ptr<update::UpdateHost>, update::Reply reply) override {
    ran.push_back("check_for_update");
    // The keys keep this insertion order in the dumped text: the command table test expects
    // version before body, which a sorted object would swap.
    reply(update::Answer{{"available", false}, {"version", nullptr}, {"body", nullptr}});
  }
  void download_and_install_update(std::shared_ptr<update::UpdateHost>, update::Reply reply) override {
    ran.push_back("download_and_install_update");
    reply(Failure{"无法获取桌面路径"});
  }
  void do_install_update(std::shared_ptr<update::UpdateHost>, update::Reply reply) override {
    ran.push_back("do_install_update");
    reply(Failure{"boom"});
  }
  // Records the operation under the name it was given, so a test can tell this route from the
  // three named methods, which record their own names.
  void call_operation(std::string operation, nlohmann::json, std::shared_ptr<update::UpdateHost>,
                      update::Reply reply) override {
    ran.push_back(operation);
    reply(update::Answer(nullptr));
  }
};

// The spawn lambda captures this fixture's address, so a Fixture has to stay where it was built; a
// copy would still queue its tasks in the original.
struct Fixture {
  std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
  std::shared_ptr<CountingService> service = std::make_shared<CountingService>();
  int runtime_starts = 0;
  // Runs the tasks it is given later, as the runtime would.
  std::vector<std::function<void()>> tasks;
  Spawn spawn = [this](std::function<void()> task) { tasks.push_back(std::move(task)); };

  // A task run here must not spawn another one: that would push into the vector being iterated and
  // could invalidate the loop's iterators.
  void run_tasks() {
    for (auto& task : tasks)
      task();
    tasks.clear();
  }
};

using Answer = std::optional<Result<nlohmann::ordered_json>>;

// The responder keeps a reference to `answer` and may be called long after this function returns,
// so the caller's Answer must outlive the invocation and must not move in memory.
bridge::Invocation invocation(std::string command, nlohmann::json args, Answer& answer) {
  const std::string site(bridge::kSiteOrigin);
  return bridge::Invocation{
      std::move(command), std::move(args), bridge::Caller{"main", "main", site, site},
      bridge::Responder([&answer](Result<nlohmann::ordered_json> got) { answer = std::move(got); })};
}

// Flattens the three outcomes into one comparable string: no reply yet, a JSON dump of the value,
// or the failure's message behind "rejected: ". A reply of JSON null reads "null", which keeps it
// apart from no reply at all.
std::string text_of(const Answer& answer) {
  if (!answer) return "<unanswered>";
  return answer->ok() ? answer->value().dump() : "rejected: " + answer->error().message;
}

TEST(CommandTable, StartsTheFourCommandsAndAnswersThroughTheResponder) {
  Fixture s;
  const auto table = command_table(s.service, s.spawn);
  // The size check catches a command added to the table without a case here; a missing one would
  // also make at() throw below.
  ASSERT_EQ(table.size(), 4u);
  const struct {
    const char* name;
    nlohmann::json args;
    const char* expected;
  } cases[] = {
      {"open_url", {{"url", "https://example.com/"}, {"extra", 1}}, "null"},
      {"check_for_update", nlohmann::json::object(), R"({"available":false,"version":null,"body":null})"},
      {"download_and_install_update", nlohmann::json::object(), "rejected: 无法获取桌面路径"},
      {"do_install_update", nlohmann::json::object(), "rejected: boom"},
      {"open_url",
       {{"url", 5}},
       "rejected: invalid args `url` for command `open_url`: invalid type: number, expected a string"},
  };
  // Sized before the loop because the responders hold references to the elements; growing the
  // vector later would leave them dangling.
  std::vector<Answer> answers(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    table.at(cases[i].name)(invocation(cases[i].name, cases[i].args, answers[i]), s.app);
  }
  // open_url did not run on the calling (main) thread; the update commands went to the service,
  // which runs tasks of its own.
  EXPECT_TRUE(s.app->created.empty());
  // The first open_url is still waiting in the fixture's task list, so its answer stays empty
  // until run_tasks.
  EXPECT_FALSE(answers[0].has_value());
  s.run_tasks();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(text_of(answers[i]), cases[i].expected) << cases[i].name;
  EXPECT_EQ(s.app->created.size(), 1u);  // the malformed open_url opened nothing
  // The service records a call as soon as the table makes it, so this list follows the order of
  // the cases; open_url is absent because it does not go through the service.
  EXPECT_EQ(s.service->ran,
            (std::vector<std::string>{"check_for_update", "download_and_install_update", "do_install_update"}));
}

TEST(UpdateModule, SendsTheOperationToTheService) {
  Fixture s;
  const auto module = update_module(s.service);
  Answer answer;
  // The operation name travels as the invocation's command. Seeing "updater:check" rather than
  // "check_for_update" in the record proves that it went through call_operation.
  module(invocation("updater:check", nlohmann::json::object(), answer), s.app);
  EXPECT_EQ(s.service->ran, std::vector<std::string>{"updater:check"});
  EXPECT_EQ(text_of(answer), "null");
}

TEST(CompiledGrants, AreTheBuiltinModulesAndTheUpdateServiceForWindowMain) {
  const auto table = compiled_grants();
  // Pins the total, so a grant added or dropped fails here even when its name is not in the sample
  // below.
  EXPECT_EQ(table.grants().size(), 94u);
  const std::string site(bridge::kSiteOrigin);
  for (const auto name : {"updater:check", "updater:download", "updater:install", "updater:download_and_install",
                          "window:toggle_maximize", "window:is_maximized", "window:set_theme", "app:version",
                          "path:join", "notes:export"}) {
    // Both callers come from the same site and differ only in their first two fields, so the
    // refusal of "external" cannot be due to the origin.
    EXPECT_TRUE(table.allows(name, bridge::Caller{"main", "main", site, site})) << name;
    EXPECT_FALSE(table.allows(name, bridge::Caller{"external", "external", site, site})) << name;
  }
}

TEST(SetUpHook, EvaluatesTheLinkScriptOnceInMainThenStartsTheCheckOnce) {
  Fixture s;
  const auto done = set_up(s.app, s.service, [&] { ++s.runtime_starts; });
  EXPECT_TRUE(done.ok());
  // An assertion rather than an expectation, because the next lines index the first element.
  ASSERT_EQ(s.app->evaluated.size(), 1u);
  EXPECT_EQ(s.app->evaluated[0].first, "main");
  EXPECT_EQ(s.app->evaluated[0].second, bridge::same_window_link_script());
  EXPECT_EQ(s.runtime_starts, 1);
  EXPECT_EQ(s.service->startup_checks, 1);
}

TEST(SetUpHook, AFailedEvaluationOfTheLinkScriptIsDroppedWithoutAMessage) {
  Fixture s;
  s.app->evaluations_fail = true;
  // Both streams are captured around the call alone and released before the checks, so that the
  // test framework's own failure output does not end up in the captured text.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const auto done = set_up(s.app, s.service, [&] { ++s.runtime_starts; });
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(done.ok());
  EXPECT_EQ(s.app->evaluated.size(), 1u) << "the evaluation was asked for";
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "");
  EXPECT_EQ(s.service->startup_checks, 1) << "start-up goes on";
}

TEST(SetUpHook, StopsWith101BeforeAnyCheckWhenWindowMainIsMissing) {
  Fixture s;
  // With no windows at all the hook cannot find "main". The stop reaches the test as an Exited
  // exception carrying the status, so the test process itself goes on.
  s.app->windows.clear();
  try {
    (void)set_up(s.app, s.service, [&] { ++s.runtime_starts; });
    FAIL() << "the hook returned";
  } catch (const Exited& exited) {
    EXPECT_EQ(exited.status, 101);
  }
  EXPECT_EQ(s.service->startup_checks, 0);
  // Zero here fixes the order of the steps: the window is looked up before the runtime is started.
  EXPECT_EQ(s.runtime_starts, 0);
}

TEST(SetUpHook, StopsWith101WhenTheRuntimeCannotStart) {
  Fixture s;
  // The hook has to turn the callback's system_error into an exit with 101. If the error escaped
  // as it is, the handler below would not match it and the test would fail.
  try {
    (void)set_up(s.app, s.service,
                 [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); });
    FAIL() << "the hook returned";
  } catch (const Exited& exited) {
    EXPECT_EQ(exited.status, 101);
  }
  // The runtime must be up before the check is started, so a failed start leaves this at zero.
  EXPECT_EQ(s.service->startup_checks, 0);
}

TEST(OpenUrl, OpensOneExternalWindowOnTheParsedAddress) {
  auto app = std::make_shared<RecordingApp>();
  // Exercises normalisation in one address: scheme and host are lower-cased, 443 is dropped as the
  // https default, "/a/../b" collapses to "/b", and query and fragment are kept.
  const auto first = open_url(app, "HTTPS://Example.COM:443/a/../b?q#f");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value(), nlohmann::ordered_json(nullptr));
  ASSERT_EQ(app->created.size(), 1u);
  EXPECT_EQ(app->created[0], (std::pair<std::string, std::string>{"external", "https://example.com/b?q#f"}));

  // The window "external" from the first call still exists, so a second one is refused, with a
  // message that names the label.
  const auto second = open_url(app, "https://example.org/");
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().message.find("external"), std::string::npos);

  app->windows.erase("external");  // the window was closed
  // Once the label is free again the call succeeds, and an address without a host, such as a
  // mailto one, is accepted too.
  EXPECT_TRUE(open_url(app, "mailto:someone@example.com").ok());
}

TEST(OpenUrl, PassesTheParsersMessagesThroughAndOpensNothing) {
  auto app = std::make_shared<RecordingApp>();
  // The inputs fail at different stages: no scheme, no host, a port above 65535, an IPv6 literal
  // without its closing bracket, and a space inside the host.
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {"example.com", "relative URL without a base"},
      {"", "relative URL without a base"},
      {"https://", "empty host"},
      {"https://example.com:99999/", "invalid port number"},
      {"http://[::1/", "invalid IPv6 address"},
      {"https://exa mple.com/", "invalid domain character"},
  };
  for (const auto& c : cases) {
    const auto outcome = open_url(app, c.input);
    ASSERT_FALSE(outcome.ok()) << c.input;
    EXPECT_EQ(outcome.error().message, c.message) << c.input;
  }
  // Checked once after the loop, since a window opened by any of the inputs would still be in the
  // list.
  EXPECT_TRUE(app->created.empty());
}

}  // namespace
}  // namespace quenlor::app
