// download_and_install_update: the installer saved on the desktop, verified first, and the
// second prompt.

#include "service_fixture.hpp"
#include "update/prompts.hpp"

namespace {

using namespace std::chrono_literals;
using quenlor::test::ServiceTest;
using quenlor::test::text_of;

using DesktopCopyTest = ServiceTest;

TEST_F(DesktopCopyTest, SavesTheVerifiedInstallerAndAsksToInstall) {
  server_->offer("31.37.0", "MZ first build", *key_);
  auto service = make_service();
  // "null" is the answer on success; in the failure tests the same call returns the error text
  // instead.
  EXPECT_EQ(text_of(download_and_install_update(*service)), "null");
  const auto saved = desktop() / "Quenlor_31.37.0_x64-setup.exe";
  EXPECT_EQ(quenlor::test::read_text(saved), "MZ first build");
  const auto evaluations = host_->evaluations();
  ASSERT_EQ(evaluations.size(), 1u);
  EXPECT_EQ(evaluations[0].first, "main");
  EXPECT_EQ(evaluations[0].second, quenlor::update::second_prompt_script("Quenlor_31.37.0_x64-setup.exe"));

  // The same release again: the file is replaced, not duplicated.
  server_->offer("31.37.0", "MZ second build", *key_, true);
  EXPECT_EQ(text_of(download_and_install_update(*service)), "null");
  EXPECT_EQ(quenlor::test::read_text(saved), "MZ second build");
  // One entry in the folder shows that the second run left neither a renamed copy nor a temporary
  // file beside the installer.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(desktop()), std::filesystem::directory_iterator()), 1);
}

TEST_F(DesktopCopyTest, TheXdgDesktopFolderIsUsedWhenConfigured) {
  std::filesystem::create_directories(folder_->path() / "home" / ".config");
  // The path starts with the literal text $HOME, which has to be replaced by the home folder. The
  // test creates only .config, so the Schreibtisch folder must be made along the way.
  quenlor::test::write_text(folder_->path() / "home" / ".config" / "user-dirs.dirs",
                            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  server_->offer("31.37.0", "MZ", *key_);
  EXPECT_EQ(text_of(download_and_install_update(*make_service())), "null");
  EXPECT_TRUE(std::filesystem::exists(folder_->path() / "home" / "Schreibtisch" / "Quenlor_31.37.0_x64-setup.exe"));
}

TEST_F(DesktopCopyTest, RejectsWithTheFlowsTextsAndWritesNothingUnverified) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string expected;
    bool file_written;
  };
  // Each case gives the exact text returned and whether the installer may be on the desktop. Only
  // the missing window leaves a file, because there the verified installer is saved before the
  // prompt fails.
  const Case cases[] = {
      {"no newer release", [&] { server_->offer("31.36.0", "MZ", *key_); }, "没有可用更新", false},
      {"installer missing",
       [&] {
         server_->offer("31.37.0", "MZ", *key_);
         server_->set_installer_status(404);
       },
       "HTTP status 404 Not Found for url (@installer)", false},
      {"signed by another key", [&] { server_->offer("31.37.0", "MZ", *other_key_); },
       "The signature was created with a different key than the one provided", false},
      {"signature of another file",
       [&] {
         server_->offer("31.37.0", "MZ", *key_);
         server_->set_signature(quenlor::test::sign(*key_, "MZ but different"));
       },
       "The signature verification failed", false},
      {"no window main",
       [&] {
         server_->offer("31.37.0", "MZ", *key_);
         host_->has_main_window = false;
       },
       "窗口不存在", true},
  };
  for (const auto& c : cases) {
    // Prepares the fixture anew so that a 404 or a swapped signature from one case does not reach
    // the next. The lambdas use the members through the captured this pointer, so they act on what
    // this call has just set up.
    SetUp();
    host_->has_main_window = true;
    c.arrange();
    std::string expected = c.expected;  // "@installer" stands for this run's installer URL
    // The installer address is known only once this case's server is ready, so the table holds a
    // marker. The 10 below is the length of "@installer" and must change with it.
    if (const auto at = expected.find("@installer"); at != std::string::npos) {
      expected.replace(at, 10, server_->installer_url());
    }
    EXPECT_EQ(text_of(download_and_install_update(*make_service())), expected) << c.name;
    EXPECT_EQ(std::filesystem::exists(desktop() / "Quenlor_31.37.0_x64-setup.exe"), c.file_written) << c.name;
  }
  // The last case leaves this false, so it is put back before the test ends.
  host_->has_main_window = true;
}

TEST_F(DesktopCopyTest, NoDesktopFolderMeansNoDownload) {
  server_->offer("31.37.0", "MZ", *key_);
  auto service = make_service();
  // HOME is taken away only after the service has been made, so the missing folder is met in the
  // call itself. The variable stays unset until the end of the test.
  quenlor::test::ScopedEnv no_home("HOME", nullptr);
  EXPECT_EQ(text_of(download_and_install_update(*service)), "无法获取桌面路径");
  // No request for the installer shows that the desktop folder is looked up before the download
  // starts.
  EXPECT_EQ(server_->installer_requests(), 0);
}

TEST_F(DesktopCopyTest, ABodyThatTakesTooLongIsNotSaved) {
  server_->offer("31.37.0", "MZ" + std::string(4096, 'x'), *key_);
  // The delay is more than twice the limit, so a slow test machine does not decide the result.
  server_->set_body_delay(4500ms);  // the fixture's limit is two seconds
  const std::string text = text_of(download_and_install_update(*make_service()));
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // beginning of the message and leaves any further detail open.
  EXPECT_EQ(
      text.rfind("error reading the response body from url (" + server_->installer_url() + "): operation timed out", 0),
      0u)
      << text;
  // A body that was cut off by the time limit must not leave a partial installer behind.
  EXPECT_FALSE(std::filesystem::exists(desktop() / "Quenlor_31.37.0_x64-setup.exe"));
}

}  // namespace
