// The set-up hook and open_url against a recording application handle.
#include "app/wiring.hpp"
#include "bridge/page_scripts.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace quenlor::app {
namespace {

struct Exited : std::runtime_error {
  int status;
  explicit Exited(int s) : std::runtime_error("exit"), status(s) {}
};

class RecordingApp final : public shell::AppHandle {
 public:
  std::set<std::string, std::less<>> windows{"main"};
  std::vector<std::pair<std::string, std::string>> evaluated;
  std::vector<std::pair<std::string, std::string>> created;

  void post(std::function<void()> task) override { task(); }
  bool evaluate_script(std::string_view label, std::string script) override {
    if (!windows.count(label)) return false;
    evaluated.emplace_back(label, std::move(script));
    return true;
  }
  shell::Done create_window(std::string label, std::string url) override {
    if (windows.count(label)) return Failure{"a window with the label `" + label + "` already exists"};
    windows.insert(label);
    created.emplace_back(std::move(label), std::move(url));
    return std::monostate{};
  }
  bool has_window(std::string_view label) override { return windows.count(label) != 0; }
  void clean_up() override {}
  [[noreturn]] void exit(int status) override { throw Exited(status); }
};

class CountingService final : public update::UpdateService {
 public:
  int startup_checks = 0;
  void start_startup_check(std::shared_ptr<update::UpdateHost>) override { ++startup_checks; }
  Outcome<nlohmann::ordered_json> check_for_update(update::UpdateHost&) override { return nlohmann::json(nullptr); }
  Outcome<nlohmann::ordered_json> download_and_install_update(update::UpdateHost&) override { return nlohmann::json(nullptr); }
  Outcome<nlohmann::ordered_json> do_install_update(update::UpdateHost&) override { return nlohmann::json(nullptr); }
  Outcome<nlohmann::ordered_json> call_operation(std::string_view, const nlohmann::json&, update::UpdateHost&) override {
    return nlohmann::json(nullptr);
  }
};

struct Fixture {
  std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
  std::shared_ptr<CountingService> service = std::make_shared<CountingService>();
  std::shared_ptr<UpdateSlot> slot = std::make_shared<UpdateSlot>(UpdateSlot{service});
  int runtime_starts = 0;
};

TEST(SetUpHook, EvaluatesTheLinkScriptOnceInMainThenStartsTheCheckOnce) {
  Fixture s;
  const auto done = set_up(s.app, s.slot, [&] { ++s.runtime_starts; });
  EXPECT_TRUE(succeeded(done));
  ASSERT_EQ(s.app->evaluated.size(), 1u);
  EXPECT_EQ(s.app->evaluated[0].first, "main");
  EXPECT_EQ(s.app->evaluated[0].second, bridge::same_window_link_script());
  EXPECT_EQ(s.runtime_starts, 1);
  EXPECT_EQ(s.service->startup_checks, 1);
}

TEST(SetUpHook, StopsWith101BeforeAnyCheckWhenWindowMainIsMissing) {
  Fixture s;
  s.app->windows.clear();
  try {
    set_up(s.app, s.slot, [&] { ++s.runtime_starts; });
    FAIL() << "the hook returned";
  } catch (const Exited& exited) {
    EXPECT_EQ(exited.status, 101);
  }
  EXPECT_EQ(s.service->startup_checks, 0);
  EXPECT_EQ(s.runtime_starts, 0);
}

TEST(SetUpHook, StopsWith101WhenTheRuntimeCannotStart) {
  Fixture s;
  try {
    set_up(s.app, s.slot, [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); });
    FAIL() << "the hook returned";
  } catch (const Exited& exited) {
    EXPECT_EQ(exited.status, 101);
  }
  EXPECT_EQ(s.service->startup_checks, 0);
}

TEST(OpenUrl, OpensOneExternalWindowOnTheParsedAddress) {
  auto app = std::make_shared<RecordingApp>();
  const auto first = open_url(app, "HTTPS://Example.COM:443/a/../b?q#f");
  ASSERT_TRUE(succeeded(first));
  EXPECT_EQ(std::get<nlohmann::ordered_json>(first), nlohmann::ordered_json(nullptr));
  ASSERT_EQ(app->created.size(), 1u);
  EXPECT_EQ(app->created[0], (std::pair<std::string, std::string>{"external", "https://example.com/b?q#f"}));

  const auto second = open_url(app, "https://example.org/");
  ASSERT_FALSE(succeeded(second));
  EXPECT_NE(std::get<Failure>(second).message.find("external"), std::string::npos);

  app->windows.erase("external");  // the window was closed
  EXPECT_TRUE(succeeded(open_url(app, "mailto:someone@example.com")));
}

TEST(OpenUrl, PassesTheParsersMessagesThroughAndOpensNothing) {
  auto app = std::make_shared<RecordingApp>();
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
    ASSERT_FALSE(succeeded(outcome)) << c.input;
    EXPECT_EQ(std::get<Failure>(outcome).message, c.message) << c.input;
  }
  EXPECT_TRUE(app->created.empty());
}

}  // namespace
}  // namespace quenlor::app
