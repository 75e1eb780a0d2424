// Installing on Linux: what the update file is and what the desktop copy is called; a portable
// copy that replaces its own file and restarts into the new version, or puts the old one back
// when the new one does not start; a packaged copy that hands the verified package to the
// package installer.

#include "service_fixture.hpp"
#include "update/files.hpp"
#include "update/linux_install.hpp"
#include "update/start_marker.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <thread>

extern char** environ;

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

// The arguments that make the shell, as the new version, confirm itself as the reader's first
// shown page does (the watch only sees the marker go) and keep running.
std::vector<std::string> confirm_and_run(const std::filesystem::path& program) {
  return {"-c", "rm '" + quenlor::update::start_marker(program).string() + "'; sleep 5"};
}

TEST_F(PortableInstallTest, TheNewProgramTakesTheOldOnesPlaceStartsAndTheOldOneEnds) {
  const std::string next = read_text("/bin/sh");
  linux_.own_arguments = confirm_and_run(program());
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
  const std::string older = read_text("/bin/sh");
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
  linux_.own_arguments = confirm_and_run(program());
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

// A new version that neither ends nor shows its first page within the watch is not taken as
// good: it is ended, the old program is back in place, and this reader keeps running.
TEST_F(PortableInstallTest, ANewVersionThatHangsPastTheWatchIsEndedAndTheOldOneIsBack) {
  const auto pid_file = folder_->path() / "hung.pid";
  linux_.confirm_limit = 1500ms;
  linux_.own_arguments = {"-c", "echo $$ > '" + pid_file.string() + "'; exec sleep 30"};
  server_->offer("31.37.0", read_text("/bin/sh"), *key_);
  EXPECT_EQ(text_of(do_install_update(*make_service())),
            "the new version " + program().string() +
                " had not shown its first page after 1.5 s and was ended; the previous version is back in place");
  EXPECT_EQ(read_text(program()), "#!/bin/sh\n# the old version\n");
  EXPECT_EQ(bin_listing(), std::vector<std::string>{"quenlor"}) << "no marker, no kept copy";
  EXPECT_EQ(host_->clean_ups(), 0);
  EXPECT_FALSE(host_->exit_status()) << "the old reader keeps running";
  const pid_t hung = std::stoi(read_text(pid_file));
  EXPECT_NE(kill(hung, 0), 0) << "the hung new version was ended";
}

// A link planted where the start marker goes is not written through: the update stops before
// anything is replaced, and the file the link points at is unchanged.
TEST_F(PortableInstallTest, ALinkInTheMarkersPlaceIsNotFollowed) {
  const auto victim = folder_->path() / "victim";
  write_text(victim, "precious");
  const auto marker = quenlor::update::start_marker(program());
  std::filesystem::create_symlink(victim, marker);
  linux_.own_arguments = confirm_and_run(program());
  server_->offer("31.37.0", read_text("/bin/sh"), *key_);
  EXPECT_EQ(text_of(do_install_update(*make_service())), "cannot create " + marker.string() + ": File exists");
  EXPECT_EQ(read_text(victim), "precious");
  EXPECT_EQ(read_text(program()), "#!/bin/sh\n# the old version\n");
  EXPECT_TRUE(std::filesystem::is_symlink(marker));
  EXPECT_EQ(bin_listing().size(), 2u) << "the program and the link, nothing else";
  EXPECT_EQ(host_->clean_ups(), 0);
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

// The real start of a portable copy, in programs of their own (portable_probe): the reader that
// watches is closed while the new version hangs, and the next start, from the new file in
// place, puts the old one back and runs it; or the new version confirms itself and the watching
// reader ends, leaving nothing beside the program.
class PortableStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<quenlor::test::TempFolder>("quenlor-portable-start-");
    bin_ = folder_->path() / "bin";
    std::filesystem::create_directories(bin_);
    old_ = read_text(PORTABLE_PROBE_PATH);
    new_ = old_ + "\nthe new version\n";  // the same program, one file size apart
    write_text(program(), old_);
    write_text(folder_->path() / "new.bin", new_);
    std::filesystem::permissions(program(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  }
  void TearDown() override {
    for (const pid_t pid : started_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  std::filesystem::path program() const { return bin_ / "quenlor"; }
  std::filesystem::path report(const std::string& name) const { return folder_->path() / name; }
  std::vector<std::string> bin_listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(bin_))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Starts the program in place with `arguments`; its process id.
  pid_t start(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program().string());
    std::vector<char*> argv;
    for (auto& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program().c_str(), nullptr, nullptr, argv.data(), environ), 0);
    started_.push_back(pid);
    return pid;
  }
  // "<process id> <size of its program file>" that a started copy reported, once it has.
  std::pair<pid_t, std::size_t> wait_for_report(const std::filesystem::path& file) {
    for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
      std::this_thread::sleep_for(10ms);
    std::istringstream text(read_text(file));
    pid_t pid = 0;
    std::size_t size = 0;
    text >> pid >> size;
    if (pid > 0) started_.push_back(pid);
    return {pid, size};
  }
  static int wait_for_status(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(10ms);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::unique_ptr<quenlor::test::TempFolder> folder_;
  std::filesystem::path bin_;
  std::string old_;
  std::string new_;
  std::vector<pid_t> started_;
};

TEST_F(PortableStartTest, AReaderClosedDuringTheWatchHasTheOldVersionBackAtTheNextStart) {
  const pid_t watcher =
      start({"watch", (folder_->path() / "new.bin").string(), "60000", "run", report("new").string(), "hang"});
  const auto [hung, hung_size] = wait_for_report(report("new"));
  EXPECT_EQ(hung_size, new_.size()) << "the new version runs";
  kill(watcher, SIGKILL);  // the reader is closed while it watches
  wait_for_status(watcher);
  EXPECT_EQ(bin_listing().size(), 3u) << "the new program, the kept old one and the marker";
  EXPECT_EQ(read_text(program()), new_);

  start({"run", report("next").string(), "hang"});  // the next start: the new file is in place
  const auto [next, next_size] = wait_for_report(report("next"));
  EXPECT_EQ(next_size, old_.size()) << "the old version runs in its place";
  EXPECT_EQ(read_text(program()), old_);
  EXPECT_EQ(bin_listing(), std::vector<std::string>{"quenlor"}) << "no marker, no kept copy";
}

TEST_F(PortableStartTest, ANewVersionThatShowsItsFirstPageIsKeptAndTheOldOneGoes) {
  const pid_t watcher =
      start({"watch", (folder_->path() / "new.bin").string(), "60000", "run", report("new").string(), "confirm"});
  EXPECT_EQ(wait_for_status(watcher), 0) << "the watching reader ends once the new version is confirmed";
  const auto [running, size] = wait_for_report(report("new"));
  EXPECT_EQ(size, new_.size());
  EXPECT_EQ(kill(running, 0), 0) << "the new version keeps running";
  EXPECT_EQ(read_text(program()), new_);
  EXPECT_EQ(bin_listing(), std::vector<std::string>{"quenlor"});
  // Its next start finds nothing to settle and runs the new version.
  start({"run", report("next").string(), "hang"});
  EXPECT_EQ(wait_for_report(report("next")).second, new_.size());
}

}  // namespace
