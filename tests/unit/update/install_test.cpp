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

// A release signs each of its files for the same version: the signature must also name the file
// that the manifest's entry announces (its URL's last segment, percent-decoded), or another file
// of the release could be offered in its place (a file starting with "MZ" is taken as an
// installer whatever it is).
TEST_F(InstallTest, ASignatureMustNameTheFileTheEntryAnnounces) {
  const std::string zip = script_installer_zip();
  const std::string nightly = "/downloads/Quenlor_31.37.0%2Bnightly_x64-setup.exe?from=mirror";
  struct Case {
    std::string path;
    std::string comment;
    std::string expected;  // empty: taken and started
  };
  const Case cases[] = {
      {"/installer", "timestamp:1\tfile:quenlor_31.37.0_amd64.deb\tversion:31.37.0",
       "The file is signed as quenlor_31.37.0_amd64.deb, not as the announced installer; another file of the release "
       "offered in its place is refused"},
      {"/installer", "timestamp:1\tversion:31.37.0",
       "The signature names no file in its trusted comment, so the download cannot be taken as installer"},
      {nightly, "timestamp:1\tfile:Quenlor_31.37.0%2Bnightly_x64-setup.exe\tversion:31.37.0",
       "The file is signed as Quenlor_31.37.0%2Bnightly_x64-setup.exe, not as the announced "
       "Quenlor_31.37.0+nightly_x64-setup.exe; another file of the release offered in its place is refused"},
      {nightly, "timestamp:1\tfile:Quenlor_31.37.0+nightly_x64-setup.exe\tversion:31.37.0", ""},
  };
  for (const auto& c : cases) {
    SetUp();
    server_->offer("31.37.0", zip, *key_);
    server_->set_installer_path(c.path);
    server_->set_signature(quenlor::test::sign(*key_, zip, false, c.comment));
    auto service = make_service();
    if (c.expected.empty()) {
      (void)do_install_update(*service);
      EXPECT_EQ(host_->exit_status(), 0) << c.comment;
      EXPECT_TRUE(wait_for_args()) << c.comment;
      continue;
    }
    EXPECT_EQ(text_of(do_install_update(*service)), c.expected) << c.comment;
    EXPECT_EQ(text_of(download_and_install_update(*service)), c.expected) << c.comment;
    EXPECT_TRUE(working_folders().empty()) << c.comment;
    EXPECT_FALSE(std::filesystem::exists(desktop())) << c.comment;
    EXPECT_EQ(host_->clean_ups(), 0) << c.comment;
  }
}

// A server that trickles the installer (a byte every 50 ms) holds the installation for ever
// without a floor on the rate; with it the installation ends, saying why in the reader's words
// first. The desktop copy keeps its own limits (the fixture's two seconds for the body) instead.
TEST_F(InstallTest, AnInstallerTrickledBelowTheRateFloorIsRefused) {
  using namespace std::chrono_literals;
  const std::string zip = script_installer_zip();
  server_->offer("31.37.0", zip, *key_);
  server_->set_trickle(50ms);
  auto service = make_service();
  EXPECT_EQ(text_of(do_install_update(*service)),
            "下载速度过慢，已停止：连续 1 秒平均每秒不到 1 KiB。error reading the response body from url (" +
                server_->installer_url() + "): the transfer was slower than 1 KiB/s over 1 s");
  EXPECT_TRUE(working_folders().empty());
  EXPECT_EQ(host_->clean_ups(), 0);
  EXPECT_EQ(text_of(download_and_install_update(*service)),
            "error reading the response body from url (" + server_->installer_url() +
                "): operation timed out: the body did not arrive within 2 s");
}

}  // namespace
