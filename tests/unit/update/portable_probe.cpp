// A portable copy of the reader as far as its updates go: it starts as the reader does (an
// update left unconfirmed is rolled back first, and the previous version run in its place), then
//   portable_probe watch <new program file> <limit ms> <arguments for the new version...>
//     replaces its own file with the new program and watches it, as do_install_update does
//     (status 0 once the new version is confirmed; otherwise the failure on standard output,
//     status 1);
//   portable_probe run <report file> confirm|hang
//     writes "<process id> <size of its own program file>" to the report, confirms itself as the
//     reader's first shown page does (or never does), and waits a minute.
#include "platform/program_file.hpp"
#include "update/host.hpp"
#include "update/linux_install.hpp"
#include "update/start_marker.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

class ExitingHost : public quenlor::update::UpdateHost {
 public:
  bool evaluate_in_window(std::string_view, std::string) override { return false; }
  void clean_up_before_exit() override {}
  [[noreturn]] void exit_process(int status) override { std::_Exit(status); }
};

int watch(const std::vector<std::string>& arguments) {
  std::ifstream file(arguments.at(2), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  quenlor::update::LinuxInstallSettings settings;
  settings.running_program = quenlor::platform::running_executable().value();
  settings.confirm_limit = std::chrono::milliseconds(std::stol(arguments.at(3)));
  settings.own_arguments.assign(arguments.begin() + 4, arguments.end());
  ExitingHost host;
  const auto failed = quenlor::update::install_program_update(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, settings, host);
  std::printf("%s\n", failed.ok() ? "(no failure)" : failed.error().message.c_str());
  return 1;
}

int run(const std::vector<std::string>& arguments) {
  struct stat own {};
  stat("/proc/self/exe", &own);
  const std::string report = arguments.at(2);
  {
    std::ofstream out(report + ".part");
    out << getpid() << " " << own.st_size << "\n";
  }
  std::rename((report + ".part").c_str(), report.c_str());
  if (arguments.at(3) == "confirm") quenlor::update::report_started_well();
  std::this_thread::sleep_for(std::chrono::minutes(1));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  quenlor::update::settle_at_start();
  const std::vector<std::string> arguments(argv, argv + argc);
  if (arguments.size() >= 4 && arguments[1] == "watch") return watch(arguments);
  if (arguments.size() == 4 && arguments[1] == "run") return run(arguments);
  return 2;
}
