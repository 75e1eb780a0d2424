// do_install_update: fresh check, download, verification before anything is written, the
// installer started from a working folder, and the end of the program only once it started.

#include "service_fixture.hpp"

namespace {

using quenlor::test::ServiceTest;
using quenlor::test::text_of;

using InstallTest = ServiceTest;

// gtest calls SetUp() once before the body, and each round calls it again. The second round still
// expects exactly one working folder, so nothing of the first round may be left over. The last
// argument of offer() picks the signature form.
TEST_F(InstallTest, UnpacksAZipAndStartsItsExeThenEndsTheProgram) {
  for (const bool legacy : {false, true}) {
    SetUp();
    server_->offer("31.37.0", script_installer_zip(), *key_, legacy);
    auto service = make_service();
    (void)do_install_update(*service);
    EXPECT_EQ(host_->exit_status(), 0) << "the program should have ended";
    EXPECT_GE(host_->clean_ups(), 1);
    // The installer runs as a process of its own and writes its arguments at its own pace, so
    // reading the file without this wait would race with it.
    ASSERT_TRUE(wait_for_args()) << "the installer was not started";
    // These are the four arguments of the passive NSIS text "/P /R /UPDATE /ARGS", one on each
    // line.
    EXPECT_EQ(quenlor::test::read_text(args_file()), "/P\n/R\n/UPDATE\n/ARGS\n");
    const auto folders = working_folders();
    ASSERT_EQ(folders.size(), 1u);
    const std::string name = folders[0].filename().string();
    // With a start position of 0, rfind can match only at the front, which makes this a prefix
    // check. The next check allows exactly six further characters and leaves their values open.
    EXPECT_EQ(name.rfind("Quenlor-31.37.0-updater-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("Quenlor-31.37.0-updater-").size() + 6);
    EXPECT_TRUE(std::filesystem::exists(folders[0] / "setup.exe"));
    EXPECT_TRUE(std::filesystem::exists(folders[0] / "readme.txt"));
  }
}

TEST_F(InstallTest, AnInstallerThatCannotStartIsReportedAndTheProgramKeepsRunning) {
  // The length 5 is needed because the literal holds a zero byte; without it the string would stop
  // after three bytes. The leading "MZ" gets the file past the format check, so the failure comes
  // from the start itself.
  const std::string executable = std::string("MZ\x90\x00\x03", 5) + std::string(100, '\x01');
  server_->offer("31.37.0", executable, *key_);
  auto service = make_service();
  const std::string text = text_of(do_install_update(*service));
  const auto folders = working_folders();
  ASSERT_EQ(folders.size(), 1u);
  const auto installer = folders[0] / "Quenlor-31.37.0-installer.exe";
  // This machine cannot run a Windows executable: the start fails and says why.
  EXPECT_EQ(text, "could not start the installer " + installer.string() + ": Exec format error");
  // Clean-up belongs to ending the program, so a failed start must not run it. The installer stays
  // in its folder unchanged.
  EXPECT_EQ(host_->clean_ups(), 0);
  EXPECT_EQ(quenlor::test::read_text(installer), executable);
}

TEST_F(InstallTest, RejectsWithTheFlowsTextsAndWritesNothingUnverified) {
  struct Case {
    const char* name;
    // The server is arranged inside a function because SetUp() runs anew for each row; the lambda
    // reads server_ only when it is called, after that.
    std::function<void()> arrange;
    std::string expected;
    // True for the two archives that are properly signed but fail while being unpacked, when the
    // working folder already exists. The other rows fail before a folder is made.
    bool leaves_folder;
  };
  const std::string zip = script_installer_zip();
  const Case cases[] = {
      {"another key", [&] { server_->offer("31.37.0", zip, *other_key_); },
       "The signature was created with a different key than the one provided", false},
      {"signature of another file",
       [&] {
         server_->offer("31.37.0", "another file", *key_);
         // Signed with the right key but over other bytes, so the key matches and only the check
         // of the content can fail. It is set after the second offer, which brings a signature of
         // its own.
         const std::string other_signature = quenlor::test::sign(*key_, "another file");
         server_->offer("31.37.0", zip, *key_);
         server_->set_signature(other_signature);
       },
       "The signature verification failed", false},
      {"installer missing",
       [&] {
         server_->offer("31.37.0", zip, *key_);
         server_->set_installer_status(404);
       },
       "Download request failed with status: `404 Not Found`", false},
      {"no newer release", [&] { server_->offer("31.36.0", zip, *key_); }, "没有可用更新", false},
      {"not an installer", [&] { server_->offer("31.37.0", "#!/bin/sh\necho hi\n", *key_); },
       "invalid updater binary format", false},
      {"archive without an installer",
       [&] {
         server_->offer("31.37.0", quenlor::test::make_zip({{"notes.txt", "x"}, {"tool.EXE", "x"}}), *key_);
       },
       "binary for the current target not found in the archive", true},
      {"archive escaping its folder",
       [&] {
         server_->offer("31.37.0", quenlor::test::make_zip({{"../escaped.exe", "x"}}), *key_);
       },
       "cannot unpack the update archive: entry \"../escaped.exe\" would be written outside the working folder", true},
  };
  for (const auto& c : cases) {
    SetUp();
    c.arrange();
    auto service = make_service();
    EXPECT_EQ(text_of(do_install_update(*service)), c.expected) << c.name;
    EXPECT_EQ(working_folders().size(), c.leaves_folder ? 1u : 0u) << c.name;
    // From a working folder inside tmp, "../escaped.exe" would land exactly here.
    EXPECT_FALSE(std::filesystem::exists(folder_->path() / "tmp" / "escaped.exe")) << c.name;
    EXPECT_EQ(host_->clean_ups(), 0) << c.name;
    EXPECT_FALSE(std::filesystem::exists(args_file())) << c.name;
  }
}

}  // namespace
