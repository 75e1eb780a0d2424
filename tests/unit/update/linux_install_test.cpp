// Installing on Linux: what the update file is and what the desktop copy is called; a portable
// copy that replaces its own file and restarts into the new version, or puts the old one back
// when the new one does not start; a packaged copy that hands the verified package to the
// package installer.

#include "service_fixture.hpp"
#include "update/files.hpp"
#include "update/linux_install.hpp"

#include <unistd.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;
using quenlor::test::read_text;
using quenlor::test::ServiceTest;
using quenlor::test::text_of;
using quenlor::test::write_text;

using LinuxInstallTest = ServiceTest;

std::string elf_for_machine(unsigned machine) {
  std::string header = std::string(
                           "\x7f"
                           "ELF\x02\x01\x01",
                           7) +
                       std::string(13, '\0');
  header[18] = static_cast<char>(machine & 0xff);
  header[19] = static_cast<char>(machine >> 8);
  return header + "rest of the program";
}

const std::string kDeb = std::string("!<arch>\ndebian-binary   1702000000  0     0     100644  4         `\n2.0\n");

TEST(LinuxUpdateFile, TheDesktopCopyIsNamedByWhatItIs) {
  struct Case {
    std::string target;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"linux", kDeb, "Quenlor_31.37.0_amd64.deb"},
      {"linux", elf_for_machine(62), "Quenlor_31.37.0_x86_64-portable"},
      // Files no Linux copy can use keep the installer's name, as they always had.
      {"linux", elf_for_machine(183), "Quenlor_31.37.0_x64-setup.exe"},
      {"linux", "PK\x03\x04 a zip", "Quenlor_31.37.0_x64-setup.exe"},
      {"linux", "", "Quenlor_31.37.0_x64-setup.exe"},
      // Windows copies always save the installer under its one name.
      {"windows", kDeb, "Quenlor_31.37.0_x64-setup.exe"},
      {"windows", elf_for_machine(62), "Quenlor_31.37.0_x64-setup.exe"},
  };
  for (const auto& c : cases) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(quenlor::update::desktop_copy_name(c.target, "x86_64", "31.37.0", bytes), c.expected) << c.bytes;
  }
}

class PortableInstallTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    bin_ = folder_->path() / "home" / ".local" / "bin";
    std::filesystem::create_directories(bin_);
    write_text(program(), "#!/bin/sh\n# the old version\n");
    std::filesystem::permissions(program(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    installer_kind_ = "portable";
    linux_.running_program = program();
    linux_.confirm_limit = 300ms;
  }
  std::filesystem::path program() const { return bin_ / "quenlor"; }
  std::vector<std::string> bin_listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(bin_))
      names.push_back(entry.path().filename());
    return names;
  }
  std::filesystem::path bin_;
};

// The processes whose program file is `path`.
std::vector<pid_t> processes_of(const std::filesystem::path& path) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path() / "exe", error) == path) found.push_back(std::stoi(name));
  }
  return found;
}

TEST_F(PortableInstallTest, TheNewProgramTakesTheOldOnesPlaceStartsAndTheOldOneEnds) {
  // The new version is /bin/sleep, which keeps running with the arguments it is given.
  const std::string next = read_text("/bin/sleep");
  linux_.own_arguments = {"5"};
  server_->offer("31.37.0", next, *key_);
  (void)do_install_update(*make_service());
  EXPECT_EQ(host_->exit_status(), 0) << "the program ends";
  EXPECT_EQ(host_->clean_ups(), 1);
  EXPECT_EQ(read_text(program()), next);
  EXPECT_EQ(bin_listing(), std::vector<std::string>{"quenlor"}) << "nothing is left beside the program";
  const auto running = processes_of(program());
  ASSERT_EQ(running.size(), 1u) << "the new version runs";
  kill(running[0], SIGTERM);
}

TEST_F(PortableInstallTest, ANewVersionThatDoesNotStartLeavesTheOldOneInPlaceAndRunning) {
  server_->offer("31.37.0", read_text("/bin/false"), *key_);
  const std::string text = text_of(do_install_update(*make_service()));
  EXPECT_EQ(text, "the new version " + program().string() +
                      " ended with status 1 before it showed its first page; the previous version is back in place");
  EXPECT_EQ(read_text(program()), "#!/bin/sh\n# the old version\n");
  EXPECT_EQ(bin_listing(), std::vector<std::string>{"quenlor"});
  EXPECT_EQ(host_->clean_ups(), 0);
}

// A hostile or stale mirror announces a high version but serves an older release signed with
// the release key: the signature holds, the version it was signed for does not.
TEST_F(PortableInstallTest, AReleaseSignedForAnotherVersionIsRefusedAndNothingIsReplaced) {
  using quenlor::test::release_comment;
  const std::string older = read_text("/bin/sleep");
  const std::string refused = "; an older release offered as a newer one is refused";
  const std::pair<std::string, std::string> cases[] = {
      {release_comment("31.35.0"), "The file is signed as version 31.35.0, not as the announced 99.0.0" + refused},
      {release_comment("31.37.0"), "The file is signed as version 31.37.0, not as the announced 99.0.0" + refused},
      {release_comment("99.0"), "The file is signed as version 99.0, not as the announced 99.0.0" + refused},
      {"timestamp:1 file:quenlor-31.35.0.bin",
       "The signature names no version in its trusted comment, so the file cannot be taken as version 99.0.0"},
      {"timestamp:1 file:quenlor-99.0.0.bin myversion:99.0.0",
       "The signature names no version in its trusted comment, so the file cannot be taken as version 99.0.0"},
  };
  linux_.own_arguments = {"5"};
  for (const auto& [comment, expected] : cases) {
    server_->offer("99.0.0", older, *key_);
    server_->set_signature(quenlor::test::sign(*key_, older, false, comment));
    auto service = make_service();
    EXPECT_EQ(text_of(do_install_update(*service)), expected) << comment;
    EXPECT_EQ(text_of(call_operation(*service, quenlor::update::kOperationDownload, nlohmann::json::object())),
              expected)
        << comment;
    EXPECT_EQ(read_text(program()), "#!/bin/sh\n# the old version\n");
    EXPECT_EQ(bin_listing(), std::vector<std::string>{"quenlor"});
    EXPECT_EQ(host_->clean_ups(), 0);
    EXPECT_TRUE(processes_of(program()).empty()) << "nothing was started";
  }
  // The same file signed for the version announced is taken (two fields apart, as minisign
  // writes them by default).
  server_->offer("99.0.0", older, *key_);
  server_->set_signature(quenlor::test::sign(*key_, older, false, "timestamp:1\tfile:installer\tversion:99.0.0"));
  (void)do_install_update(*make_service());
  EXPECT_EQ(host_->exit_status(), 0);
  EXPECT_EQ(read_text(program()), older);
  const auto running = processes_of(program());
  ASSERT_EQ(running.size(), 1u);
  kill(running[0], SIGTERM);
}

// The old program stays beside the new one until the new one reports that it has shown its
// first page (it removes the start marker): a new version that ends before that, at once or in a
// crash seconds later, gets the old one put back. The stand-in new version is the shell, whose
// script the own arguments carry.
TEST_F(PortableInstallTest, TheOldProgramIsKeptUntilTheNewOneHasShownItsFirstPage) {
  const std::string next = read_text("/bin/sh");
  const std::string marker = quenlor::update::start_marker(program()).string();
  struct Case {
    std::string name;
    std::string script;
    bool started;
  };
  const Case cases[] = {
      {"ends at once", "exit 3", false},
      {"ends after 2.5 s", "sleep 2.5; exit 3", false},
      {"ends after its first page", "rm '" + marker + "'; sleep 2.5; exit 3", true},
  };
  for (const auto& c : cases) {
    SetUp();
    linux_.confirm_limit = 60s;
    linux_.own_arguments = {"-c", c.script};
    server_->offer("31.37.0", next, *key_);
    const auto outcome = do_install_update(*make_service());
    EXPECT_EQ(bin_listing(), std::vector<std::string>{"quenlor"}) << c.name << ": no marker, no kept copy";
    if (c.started) {
      EXPECT_EQ(host_->exit_status(), 0) << c.name;
      EXPECT_EQ(read_text(program()), next) << c.name;
    } else {
      EXPECT_EQ(text_of(outcome), "the new version " + program().string() +
                                      " ended with status 3 before it showed its first page; the previous version is "
                                      "back in place")
          << c.name;
      EXPECT_EQ(read_text(program()), "#!/bin/sh\n# the old version\n") << c.name;
      EXPECT_EQ(host_->clean_ups(), 0) << c.name;
    }
  }
}

TEST_F(PortableInstallTest, WhatAPortableCopyCannotRunIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {kDeb, "this copy was not installed from a package; the update offers a package instead of the program"},
      {elf_for_machine(183), "invalid updater binary format"},
      {"MZ a Windows installer", "invalid updater binary format"},
  };
  for (const auto& c : cases) {
    server_->offer("31.37.0", c.bytes, *key_);
    EXPECT_EQ(text_of(do_install_update(*make_service())), c.expected);
    EXPECT_EQ(read_text(program()), "#!/bin/sh\n# the old version\n");
    EXPECT_EQ(bin_listing(), std::vector<std::string>{"quenlor"});
  }
}

class PackageInstallTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    installer_kind_ = "deb";
    linux_.running_program = "/usr/bin/quenlor";
    stand_in_ = folder_->path() / "package-installer";
    write_text(stand_in_, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args_file().string() + ".part'\nmv '" +
                              args_file().string() + ".part' '" + args_file().string() + "'\n");
    std::filesystem::permissions(stand_in_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  }
  std::filesystem::path stand_in_;
};

TEST_F(PackageInstallTest, TheVerifiedPackageIsHandedToThePackageInstallerAndTheProgramEnds) {
  linux_.package_installer = {stand_in_.string(), "--from-update"};
  server_->offer("31.37.0", kDeb, *key_);
  (void)do_install_update(*make_service());
  EXPECT_EQ(host_->exit_status(), 0) << "the program ends";
  EXPECT_EQ(host_->clean_ups(), 1);
  ASSERT_TRUE(wait_for_args());
  const auto folders = working_folders();
  ASSERT_EQ(folders.size(), 1u);
  const auto package = folders[0] / "Quenlor-31.37.0-installer.deb";
  EXPECT_EQ(read_text(args_file()), "--from-update\n" + package.string() + "\n");
  EXPECT_EQ(read_text(package), kDeb);
}

TEST_F(PackageInstallTest, WithoutPkexecTheProgramKeepsRunningAndSaysWhy) {
  const auto empty = folder_->path() / "empty-path";
  std::filesystem::create_directories(empty);
  server_->offer("31.37.0", kDeb, *key_);  // signed with the minisign tool, found on PATH
  quenlor::test::ScopedEnv path("PATH", empty.c_str());
  EXPECT_EQ(text_of(do_install_update(*make_service())),
            "pkexec is not installed, so the package cannot be handed to apt-get; install the update from the copy on "
            "the desktop");
  EXPECT_EQ(host_->clean_ups(), 0);
  EXPECT_TRUE(working_folders().empty()) << "nothing is written when it cannot be installed";
}

TEST_F(PackageInstallTest, APackagedCopyRefusesABareProgram) {
  linux_.package_installer = {stand_in_.string()};
  server_->offer("31.37.0", elf_for_machine(62), *key_);
  EXPECT_EQ(text_of(do_install_update(*make_service())),
            "this copy was installed from a Debian package; the update offers a bare program instead");
  EXPECT_FALSE(std::filesystem::exists(args_file()));
}

}  // namespace
