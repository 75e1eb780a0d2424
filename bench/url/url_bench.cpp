// The URL parser against GLib's g_uri_parse on the same addresses, measured in one run; each
// side parses and serialises. Prints the ratio at the end. GLib does far less (no IDNA, no
// percent-encoding, no path normalisation), so this is a ceiling check, not a race.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <iostream>
#include <string>
#include <vector>

#include "util/url.hpp"

namespace {

const std::vector<std::string>& addresses() {
  static const std::vector<std::string> list{
      "https://example.com/",
      "https://www.example.org/articles/2024/05/some-long-title?utm_source=x&id=42#section-3",
      "http://user:pass@example.com:8080/a/b/../c/./d?q=1",
      "file:///home/user/doc.txt",
      "https://192.168.0.1:8443/admin",
      "http://[2001:db8::1]/x",
      "mailto:someone@example.com",
      "https://cdn.example.net/assets/img/photo%20one.jpg?w=800&h=600",
      "wss://socket.example.com/live",
  };
  return list;
}

void ours(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& address : addresses()) {
      auto url = quenlor::util::parse_url(address);
      auto href = url.value().href();
      benchmark::DoNotOptimize(href);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * addresses().size()));
}

void glib(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& address : addresses()) {
      GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
      char* text = uri ? g_uri_to_string(uri) : nullptr;
      benchmark::DoNotOptimize(text);
      g_free(text);
      if (uri) g_uri_unref(uri);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * addresses().size()));
}

// Keeps the two CPU times for the closing ratio line (CPU time: the build machine is shared).
class TimeKeeper : public benchmark::ConsoleReporter {
 public:
  double ours_time = 0, glib_time = 0;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // A single run, or the median when the runs are repeated.
      if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.str();
      if (name == "parse/ours") ours_time = run.GetAdjustedCPUTime();
      if (name == "parse/glib") glib_time = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("parse/ours", ours);
  benchmark::RegisterBenchmark("parse/glib", glib);
  benchmark::Initialize(&argc, argv);
  TimeKeeper keeper;
  benchmark::RunSpecifiedBenchmarks(&keeper);
  benchmark::Shutdown();
  if (keeper.ours_time > 0 && keeper.glib_time > 0) {
    std::cout << "ratio ours/glib (parse and serialise): " << keeper.ours_time / keeper.glib_time << "\n";
  }
  return 0;
}
