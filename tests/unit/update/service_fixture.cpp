/*
 * Sets up and drives a real update service against a loopback server for each test. The suite
 * makes one folder and two signing keys, and each SetUp then points the environment into that
 * folder and starts a new server and host. make_service builds a service from that state, and the
 * command wrappers start an operation and block on its single reply. The service works on the
 * runtime's threads, so log lines are shared under a mutex and other effects are found by polling.
 */
#include "service_fixture.hpp"

#include "runtime/runtime.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace quenlor::test {

using namespace std::chrono_literals;

void ServiceTest::SetUpTestSuite() {
  (void)test_pki();  // made before TMPDIR points into the test folder, which each test empties
  folder_ = new TempFolder("quenlor-service-");
  key_ = new SigningKey(make_signing_key(folder_->path(), "update"));
  other_key_ = new SigningKey(make_signing_key(folder_->path(), "other"));
}

void ServiceTest::TearDownTestSuite() {
  delete other_key_;
  delete key_;
  delete folder_;
  other_key_ = nullptr;
  key_ = nullptr;
  folder_ = nullptr;
}

void ServiceTest::TearDown() {
  // Restored in reverse order, so each variable gets back the value it had before the test.
  xdg_config_.reset();
  tmpdir_.reset();
  home_.reset();
}

void ServiceTest::SetUp() {
  // The new ScopedEnv objects below are built before the old ones are destroyed, so without this
  // the old ones would undo the new settings.
  TearDown();  // tests that run several cases call SetUp again: undo the previous one first
  for (const char* sub : {"home", "tmp"}) {
    std::filesystem::remove_all(folder_->path() / sub);
    std::filesystem::create_directories(folder_->path() / sub);
  }
  // wait_for_args only looks for this file, so one left by an earlier case would pass for a new
  // run.
  std::filesystem::remove(args_file());
  home_ = std::make_unique<ScopedEnv>("HOME", (folder_->path() / "home").c_str());
  tmpdir_ = std::make_unique<ScopedEnv>("TMPDIR", (folder_->path() / "tmp").c_str());
  xdg_config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", nullptr);
  server_ = std::make_unique<UpdateServer>();
  host_ = std::make_shared<RecordingHost>();
}

std::shared_ptr<update::UpdateService> ServiceTest::make_service(std::optional<std::vector<std::string>> endpoints) {
  // Only an absent list gets the default; an empty vector is passed on as an empty `endpoints`
  // array.
  if (!endpoints) endpoints = std::vector<std::string>{server_->manifest_url()};
  update::ServiceEnvironment environment;
  environment.identity = {"linux", "x86_64", installer_kind_};
  environment.linux_install = linux_;
  // Called from the service's threads and holds a bare `this`, so the fixture must outlive the
  // work its services do.
  environment.log = [this](std::string_view line) {
    std::lock_guard lock(log_mutex_);
    log_.emplace_back(line);
  };
  environment.startup_delay = 100ms;
  environment.desktop_download_limit = 2000ms;
  environment.install_rate_floor = {1024, 1s};
  environment.extra_ca_pem = test_pki().ca_pem;
  // Only key_ is configured, so a release signed with other_key_ does not match these settings.
  const nlohmann::json settings = {{"endpoints", *endpoints}, {"pubkey", key_->pubkey_base64}};
  auto made = update::make_update_service(settings, "31.36.0", runtime::get().get_executor(), "Quenlor", environment);
  if (!made.ok()) {
    ADD_FAILURE() << made.error().message;
    return nullptr;
  }
  return made.value();
}

std::vector<std::string> ServiceTest::log_lines() const {
  std::lock_guard lock(log_mutex_);
  return log_;
}

bool ServiceTest::wait_for_log(std::size_t count) const {
  for (int i = 0; i < 1000 && log_lines().size() < count; ++i)
    std::this_thread::sleep_for(10ms);
  return log_lines().size() >= count;
}

std::vector<std::filesystem::path> ServiceTest::working_folders() const {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder_->path() / "tmp"))
    found.push_back(entry.path());
  return found;
}

std::string ServiceTest::script_installer_zip() const {
  // The arguments go to a ".part" file that is then renamed, so args_file() appears only once it
  // is complete and wait_for_args can rely on mere existence.
  const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args_file().string() + ".part'\nmv '" +
                             args_file().string() + ".part' '" + args_file().string() + "'\n";
  return make_zip({{"readme.txt", "read me"}, {"setup.exe", script, 0644}});
}

bool ServiceTest::wait_for_args() const {
  // 500 rounds of 10 ms: gives up after about 5 s.
  for (int i = 0; i < 500 && !std::filesystem::exists(args_file()); ++i)
    std::this_thread::sleep_for(10ms);
  return std::filesystem::exists(args_file());
}

Result<update::Answer> wait_for_reply(const std::function<void(update::Reply)>& start) {
  // Shared with the callback, because a reply may still arrive after the wait below has timed out
  // and this function has returned.
  auto promise = std::make_shared<std::promise<Result<update::Answer>>>();
  auto replies = std::make_shared<std::atomic<int>>(0);
  auto answer = promise->get_future();
  start([promise, replies](Result<update::Answer> outcome) {
    // Setting a promise twice throws, so only the first reply reaches it and a further one is
    // recorded as a test failure.
    if (++*replies == 1)
      promise->set_value(std::move(outcome));
    else
      ADD_FAILURE() << "a second reply";
  });
  if (answer.wait_for(60s) != std::future_status::ready) return Failure{"(no reply within a minute)"};
  return answer.get();
}

Result<update::Answer> ServiceTest::check_for_update(update::UpdateService& service) {
  // Capturing by reference is enough here, since `start` is called before wait_for_reply returns.
  return wait_for_reply([&](update::Reply reply) { service.check_for_update(host_, std::move(reply)); });
}

Result<update::Answer> ServiceTest::download_and_install_update(update::UpdateService& service) {
  return wait_for_reply([&](update::Reply reply) { service.download_and_install_update(host_, std::move(reply)); });
}

Result<update::Answer> ServiceTest::do_install_update(update::UpdateService& service) {
  return wait_for_reply([&](update::Reply reply) { service.do_install_update(host_, std::move(reply)); });
}

Result<update::Answer> ServiceTest::call_operation(update::UpdateService& service, std::string_view operation,
                                                   const nlohmann::json& args) {
  return wait_for_reply(
      [&](update::Reply reply) { service.call_operation(std::string(operation), args, host_, std::move(reply)); });
}

std::string text_of(const Result<nlohmann::ordered_json>& outcome) {
  if (!outcome.ok()) return outcome.error().message;
  // ordered_json keeps members in insertion order, so tests can compare the whole text; a null
  // answer reads "null".
  return outcome.value().dump();
}

}  // namespace quenlor::test
