// The service as the desktop program sees it: its settings check, check_for_update, the
// startup check with its diagnostic lines and prompt, and the update global object's operations.

#include "service_fixture.hpp"
#include "update/prompts.hpp"

#include <asio/io_context.hpp>

#include <chrono>
#include <thread>

namespace {

using nlohmann::json;
using quenlor::Failure;
using quenlor::test::ServiceTest;
using quenlor::test::text_of;

// Calls create directly, without the fixture's server or environment, since every outcome here is
// decided before anything runs.
TEST(UpdateServiceCreate, RefusesSettingsItCannotUse) {
  asio::io_context idle;  // the services made here run nothing
  const std::string key = "a2V5";
  // Each text is the start of the expected message, not all of it. The second case shows that one
  // unacceptable endpoint is enough to refuse a list that also holds a good one.
  const std::pair<json, std::string> cases[] = {
      {json{{"endpoints", {"http://127.0.0.1/zelk_windows.json"}}, {"pubkey", key}},
       "The configured updater endpoint must use a secure protocol like `https`."},
      {json{{"endpoints", {"https://a/zelk_windows.json", "ftp://b/zelk_windows.json"}}, {"pubkey", key}},
       "The configured updater endpoint must use a secure protocol like `https`."},
      {json{{"endpoints", {"not a url"}}, {"pubkey", key}}, "invalid updater settings: endpoint: invalid URL"},
      {json{{"endpoints", "https://a/"}, {"pubkey", key}}, "invalid updater settings: `endpoints` must be an array"},
      {json{{"endpoints", json::array()}}, "invalid updater settings: `pubkey` must be a string"},
      {json{{"endpoints", json::array()}, {"pubkey", key}, {"windows", {{"install_mode", "loud"}}}},
       "invalid updater settings: `windows.install_mode`"},
      {json::array(), "invalid updater settings: the entry must be an object"},
  };
  for (const auto& [settings, expected] : cases) {
    auto made = quenlor::update::UpdateService::create(settings, "31.36.0", idle.get_executor());
    ASSERT_TRUE(!made.ok()) << settings.dump();
    EXPECT_EQ(made.error().message.substr(0, expected.size()), expected) << settings.dump();
  }
  // The same address as in the first case, accepted now only because of the extra flag.
  const json plain_allowed = {
      {"endpoints", {"http://127.0.0.1/zelk_windows.json"}}, {"pubkey", key}, {"dangerous_allow_plain_http", true}};
  EXPECT_TRUE(quenlor::update::UpdateService::create(plain_allowed, "31.36.0", idle.get_executor()).ok());
  // The version is what is refused here: an empty endpoint list with a key does make a service, as
  // the next test relies on, and fails only when a check is asked for.
  EXPECT_FALSE(quenlor::update::UpdateService::create(json{{"endpoints", json::array()}, {"pubkey", key}}, "31.x",
                                                      idle.get_executor())
                   .ok());
}

// The answer's members stand in this order: available, version, body.
TEST_F(ServiceTest, CheckForUpdateAnswersWithAvailabilityVersionAndNotes) {
  // One service answers all the checks on the default endpoint, so each check has to fetch the
  // manifest again to see what the server was changed to in between.
  auto service = make_service();
  // The offered version equals the running one, 31.36.0, which does not count as an update;
  // version and body are then null.
  server_->offer("31.36.0", "MZ", *key_);
  EXPECT_EQ(text_of(check_for_update(*service)), R"({"available":false,"version":null,"body":null})");
  server_->offer("31.37.0", "MZ", *key_);
  EXPECT_EQ(text_of(check_for_update(*service)), R"({"available":true,"version":"31.37.0","body":null})");
  // Notes are kept apart from the offer, so this changes the body while version and signature stay
  // as they were.
  server_->set_notes("Fixes");
  EXPECT_EQ(text_of(check_for_update(*service)), R"({"available":true,"version":"31.37.0","body":"Fixes"})");
  server_->set_manifest_status(404);
  EXPECT_EQ(text_of(check_for_update(*service)), "Could not fetch a valid release JSON from the remote");
  // An explicit empty list, unlike no argument, keeps make_service from filling in the server's
  // manifest address.
  EXPECT_EQ(text_of(check_for_update(*make_service(std::vector<std::string>{}))),
            "Updater does not have any endpoints set.");
  EXPECT_TRUE(log_lines().empty()) << "the command writes nothing to standard error";
}

TEST_F(ServiceTest, StartupCheckWritesItsLinesAndPromptsForANewerRelease) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Empty means the fixture's own server; a vector without elements means no endpoints at all.
    std::optional<std::vector<std::string>> endpoints;
    // Compared as a prefix, because the "unreachable" message goes on with an address whose port
    // differs from run to run.
    std::string last_line;
    std::optional<std::string> prompt;  // the first prompt's script, when one is expected
  };
  // The first three cases separate missing notes from empty ones: without a `notes` member the
  // prompt shows the placeholder text, while "" stays empty. The arrange functions look up server_
  // when called, so they act on the server made by the SetUp of their own case.
  const Case cases[] = {
      {"newer with notes",
       [&] { server_->offer("31.37.0", "MZ", *key_), server_->set_notes("Fixes"); },
       {},
       "[Updater] New version found: 31.37.0",
       quenlor::update::first_prompt_script("31.37.0", "Fixes")},
      {"newer without notes",
       [&] { server_->offer("31.37.0", "MZ", *key_); },
       {},
       "[Updater] New version found: 31.37.0",
       quenlor::update::first_prompt_script("31.37.0", "暂无更新说明")},
      {"empty notes",
       [&] { server_->offer("31.37.0", "MZ", *key_), server_->set_notes(""); },
       {},
       "[Updater] New version found: 31.37.0",
       quenlor::update::first_prompt_script("31.37.0", "")},
      {"no newer", [&] { server_->offer("31.36.0", "MZ", *key_); }, {}, "[Updater] No updates available", std::nullopt},
      {"no endpoints", [] {}, std::vector<std::string>{},
       "[Updater] Builder failed: Updater does not have any endpoints set.", std::nullopt},
      {"unreachable", [] {},
       std::vector<std::string>{"https://127.0.0.1:" + std::to_string(quenlor::test::closed_port()) +
                                "/zelk_windows.json"},
       "[Updater] Check failed: error sending request for url (", std::nullopt},
  };
  for (const auto& c : cases) {
    // Gives the case a new server, so notes set by an earlier case are not in this one's manifest.
    SetUp();
    log_.clear();
    c.arrange();
    auto host = std::make_shared<quenlor::test::RecordingHost>();
    // The only handle held here goes away at the end of this statement, while the check still has
    // its delay and its request ahead; the check must keep the service alive by itself.
    make_service(c.endpoints)->start_startup_check(host);
    // The first line announces the check and the second tells its outcome. A failure here ends the
    // whole test, as the indexing below needs both lines.
    ASSERT_TRUE(wait_for_log(2)) << c.name;
    const auto lines = log_lines();
    EXPECT_EQ(lines[0], "[Updater] Checking for updates...") << c.name;
    EXPECT_EQ(lines[1].substr(0, c.last_line.size()), c.last_line) << c.name;
    if (c.prompt) {
      // The prompt follows its log line from the check's own thread: give it a moment.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // Stops at the first evaluation, or after 10 s so that a missing prompt fails the size check
      // instead of hanging.
      while (host->evaluations().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    const auto evaluations = host->evaluations();
    if (c.prompt) {
      ASSERT_EQ(evaluations.size(), 1u) << c.name;
      EXPECT_EQ(evaluations[0].first, "main");
      EXPECT_EQ(evaluations[0].second, *c.prompt) << c.name;
    } else {
      EXPECT_TRUE(evaluations.empty()) << c.name;
    }
  }
}

TEST_F(ServiceTest, OperationsCheckDownloadAndInstall) {
  using namespace quenlor::update;
  auto service = make_service();
  // With nothing newer on offer, the check answers null, whereas the download reports an error
  // text.
  server_->offer("31.36.0", script_installer_zip(), *key_);
  EXPECT_EQ(text_of(call_operation(*service, kOperationCheck, json::object())), "null");
  EXPECT_EQ(text_of(call_operation(*service, kOperationDownload, json::object())), "没有可用更新");

  server_->offer("31.37.0", script_installer_zip(), *key_);
  server_->set_notes("Fixes");
  const auto checked = call_operation(*service, kOperationCheck, json::object());
  ASSERT_TRUE(checked.ok()) << text_of(checked);
  EXPECT_EQ(checked.value()["version"], "31.37.0");
  EXPECT_EQ(checked.value()["current_version"], "31.36.0");
  EXPECT_EQ(checked.value()["body"], "Fixes");
  // raw_json carries the manifest as it was served, so its member is `notes` where the answer
  // itself says `body`.
  EXPECT_EQ(checked.value()["raw_json"]["notes"], "Fixes");

  const auto downloaded = call_operation(*service, kOperationDownload, json::object());
  ASSERT_TRUE(downloaded.ok()) << text_of(downloaded);
  // The install operation finds the downloaded bytes by this id, so it is kept for the call below.
  const json id = downloaded.value()["id"];
  EXPECT_EQ(downloaded.value()["version"], "31.37.0");
  EXPECT_TRUE(working_folders().empty()) << "downloading writes nothing";

  // rfind with position 0 can match only at the start, so a result of 0 means "starts with". The
  // id 999 was not handed out here, and the next call gives no id at all.
  EXPECT_EQ(text_of(call_operation(*service, kOperationInstall, json{{"id", 999}})).rfind("no verified download", 0),
            0u);
  EXPECT_EQ(text_of(call_operation(*service, kOperationInstall, json::object())).rfind("invalid args", 0), 0u);
  (void)call_operation(*service, kOperationInstall, json{{"id", id}});
  // The test host records the status and then throws, so the install's success shows in this
  // status and in the script's output; its answer is discarded.
  EXPECT_EQ(host_->exit_status(), 0);
  ASSERT_TRUE(wait_for_args());
  // The script prints each argument on its own line, so this stands for exactly four arguments in
  // this order.
  EXPECT_EQ(quenlor::test::read_text(args_file()), "/P\n/R\n/UPDATE\n/ARGS\n");

  EXPECT_EQ(text_of(call_operation(*service, "updater:other", json::object())),
            "unknown update operation updater:other");

  // The old argument file and the old host's exit status would satisfy the checks below even if
  // the second install did nothing, so both are replaced.
  std::filesystem::remove(args_file());
  host_ = std::make_shared<quenlor::test::RecordingHost>();
  (void)call_operation(*service, kOperationDownloadAndInstall, json::object());
  EXPECT_EQ(host_->exit_status(), 0);
  EXPECT_TRUE(wait_for_args());
}

// A manifest the reader cannot decode (here a number past what it can hold, in a member the
// check ignores) ends every flow with the decoding error; the program runs on.
TEST_F(ServiceTest, AnUndecodableManifestIsAnErrorInEveryFlow) {
  using namespace quenlor::update;
  // The text is served as is. 1e400 lies beyond the largest double, about 1.8e308, so it is
  // well-formed JSON that still cannot be read.
  server_->set_manifest_text(R"({"version":"31.37.0","url":"https://127.0.0.1/i","signature":"s","size":1e400})");
  // Ends before the column number, which the comparisons below therefore leave open.
  const std::string expected =
      "error decoding response body from url (" + server_->manifest_url() + "): number out of range at line 1 column ";
  auto service = make_service();
  // The list is evaluated from left to right, and each call waits for its reply, so the five flows
  // run one after another before the first answer is compared.
  for (const auto& answer : {check_for_update(*service), download_and_install_update(*service),
                             do_install_update(*service), call_operation(*service, kOperationCheck, json::object()),
                             call_operation(*service, kOperationDownload, json::object())}) {
    EXPECT_EQ(text_of(answer).rfind(expected, 0), 0u) << text_of(answer);
  }
  {
    // The flows above may have logged too; clearing makes index 1 below the second line of the
    // startup check.
    std::lock_guard lock(log_mutex_);
    log_.clear();
  }
  service->start_startup_check(host_);
  ASSERT_TRUE(wait_for_log(2));
  EXPECT_EQ(log_lines()[1].rfind("[Updater] Check failed: " + expected, 0), 0u) << log_lines()[1];
  // Tests that no status was recorded at all; a recorded 0 would count as true here. The same host
  // served every flow above.
  EXPECT_FALSE(host_->exit_status());
}

// Whatever a task throws is answered as an error and logged, never the end of the program.
TEST_F(ServiceTest, AnExceptionInATaskIsAnsweredAndLogged) {
  // The release must be newer and correctly signed, or the task would end before it reaches the
  // exit that throws.
  server_->offer("31.37.0", script_installer_zip(), *key_);
  auto service = make_service();
  // The test host throws from the end of the program, as nothing real would.
  const auto answer = do_install_update(*service);
  EXPECT_EQ(host_->exit_status(), 0);
  // ExitCalled is not derived from std::exception, so there is no what() text to report and the
  // message says "an unknown error".
  EXPECT_EQ(text_of(answer), "do_install_update failed unexpectedly: an unknown error");
  ASSERT_FALSE(log_lines().empty());
  // The log is read without waiting, so the line has to be written before the reply is sent.
  EXPECT_EQ(log_lines().back(), "[Updater] do_install_update failed unexpectedly: an unknown error");
}

}  // namespace
