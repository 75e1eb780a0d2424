// Programs the reader starts get only standard input, output and error: the reader's sockets
// and files must not reach an installer, pkexec running as root, or the next version.
#ifndef _WIN32

#include "platform/installer.hpp"
#include "platform/program_file.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace quenlor::platform {
namespace {

namespace fs = std::filesystem;

// Descriptors opened as careless libraries do: inheritable, a socket pair among them.
class InheritableDescriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opened without O_CLOEXEC, as is the socket pair below, so a child inherits them unless the
    // code that starts it prevents that. With the flag set, the test would pass without proving
    // anything.
    file_ = open("/dev/null", O_RDONLY);
    ASSERT_GE(file_, 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
    folder_ = fs::temp_directory_path() / ("quenlor-descriptors-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  // GoogleTest calls this even when an assertion in SetUp failed; descriptors that were not opened
  // are then still -1, and close merely returns an error.
  void TearDown() override {
    close(file_);
    close(sockets_[0]);
    close(sockets_[1]);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  int file_ = -1;
  int sockets_[2] = {-1, -1};
  fs::path folder_;
};

// The probe renames its finished report into place, so a file that exists is complete. After 60
// seconds without one the result is empty text, which fails the comparison in the test.
std::string wait_for(const fs::path& report) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(report) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream file(report);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST_F(InheritableDescriptors, EveryWayOfStartingAProgramPassesOnlyTheStandardThree) {
  using Start = std::function<Result<void>(const fs::path& program, const fs::path& report)>;
  const std::vector<std::pair<std::string, Start>> starts = {
      {"installer", [](const fs::path& program,
                       const fs::path& report) { return start_installer(program, "\"" + report.string() + "\""); }},
      {"detached (package installer)",
       [](const fs::path& program, const fs::path& report) { return start_detached(program, {report.string()}); }},
      {"new version", [](const fs::path& program, const fs::path& report) {
         // The and_then step drops the WatchedStart value, so this entry fits the same
         // Result<void> signature as the others.
         return start_and_watch(program, {report.string()}, std::chrono::milliseconds(0), [] { return true; })
             .and_then([](const WatchedStart&) { return Result<void>(); });
       }}};
  for (const auto& [name, start] : starts) {
    SCOPED_TRACE(name);
    // The first three letters give ins.txt, det.txt and new.txt, so one start's report cannot be
    // taken for another's.
    const fs::path report = folder_ / (name.substr(0, 3) + ".txt");
    const auto started = start(DESCRIPTOR_PROBE_PATH, report);
    ASSERT_TRUE(started.ok()) << started.error().message;
    // The probe leaves out the descriptor it uses for the listing itself, so an inherited file or
    // socket would show up as an extra line.
    EXPECT_EQ(wait_for(report), "0\n1\n2\n");
  }
}

}  // namespace
}  // namespace quenlor::platform

#endif
