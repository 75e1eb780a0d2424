// Time and peak memory of verifying a 100 MB installer (prehashed signature), ours against
// `minisign -V` on the same file, in one run. Each verification runs as its own process; the
// figures are medians of several runs, and the line to read is the ratio.
//   verify_bench [size in MiB, default 100] [runs, default 5]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Measure {
  double seconds;      // wall clock
  double cpu_seconds;  // user + system: steadier than the wall clock on a busy machine
  long max_rss_kib;
  double check_seconds = 0;  // ours only: the verification once the file is in memory
};

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

Measure run(const std::vector<std::string>& command) {
  int output[2];
  if (pipe(output) != 0) std::exit(1);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    std::vector<char*> argv;
    for (const auto& part : command)
      argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(output[1]);
  std::string printed;
  char buffer[256];
  for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;)
    printed.append(buffer, static_cast<std::size_t>(n));
  close(output[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "verification failed: %s\n", command[0].c_str());
    std::exit(1);
  }
  return Measure{seconds, seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime), usage.ru_maxrss,
                 printed.empty() ? 0.0 : std::atof(printed.c_str())};
}

Measure median(std::vector<Measure> runs) {
  std::vector<double> times;
  std::vector<double> cpu;
  std::vector<long> rss;
  std::vector<double> check;
  for (const auto& m : runs) {
    check.push_back(m.check_seconds);
    times.push_back(m.seconds);
    cpu.push_back(m.cpu_seconds);
    rss.push_back(m.max_rss_kib);
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  std::sort(rss.begin(), rss.end());
  std::sort(check.begin(), check.end());
  return Measure{times[times.size() / 2], cpu[cpu.size() / 2], rss[rss.size() / 2], check[check.size() / 2]};
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 100;
  const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
  const std::string tool = std::filesystem::path(argv[0]).parent_path() / "verify_tool";

  char pattern[] = "/tmp/quenlor-verify-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path folder = pattern;
  const auto file = folder / "installer.exe";
  {
    std::mt19937_64 random(42);
    std::ofstream out(file, std::ios::binary);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    for (std::size_t i = 0; i < mib; ++i) {
      for (auto& word : block)
        word = random();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
  }
  const std::string dir = folder.string();
  if (!shell("cd '" + dir +
             "' && minisign -G -W -p key.pub -s key.sec >/dev/null && "
             "minisign -S -s key.sec -m installer.exe -x installer.exe.minisig >/dev/null")) {
    return 1;
  }
  const std::vector<std::string> ours = {tool, (folder / "key.pub").string(),
                                         (folder / "installer.exe.minisig").string(), file.string()};
  const std::vector<std::string> theirs = {"minisign",
                                           "-V",
                                           "-q",
                                           "-p",
                                           (folder / "key.pub").string(),
                                           "-x",
                                           (folder / "installer.exe.minisig").string(),
                                           "-m",
                                           file.string()};
  // One untimed round each so both read the file from the page cache.
  run(ours);
  run(theirs);
  std::vector<Measure> our_runs;
  std::vector<Measure> their_runs;
  for (int i = 0; i < runs; ++i) {
    our_runs.push_back(run(ours));
    their_runs.push_back(run(theirs));
  }
  const Measure a = median(our_runs);
  const Measure b = median(their_runs);
  std::printf("verify %zu MiB, prehashed, median of %d runs\n", mib, runs);
  std::printf("  quenlor (whole file in memory): wall %.3f s, cpu %.3f s, peak RSS %ld KiB\n", a.seconds, a.cpu_seconds,
              a.max_rss_kib);
  std::printf("  minisign -V (streaming):        wall %.3f s, cpu %.3f s, peak RSS %ld KiB\n", b.seconds, b.cpu_seconds,
              b.max_rss_kib);
  std::printf("  quenlor check alone (file already in memory): %.3f s; ratio to minisign's wall time %.2f\n",
              a.check_seconds, a.check_seconds / b.seconds);
  std::printf("  ratio quenlor/minisign: wall %.2f, cpu %.2f, memory %.2f\n", a.seconds / b.seconds,
              a.cpu_seconds / b.cpu_seconds, static_cast<double>(a.max_rss_kib) / static_cast<double>(b.max_rss_kib));
  std::filesystem::remove_all(folder);
  return 0;
}
