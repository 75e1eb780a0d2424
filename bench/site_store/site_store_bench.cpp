// Site store look-ups against a bare Brotli decode of the same stream, measured in one run.
// Prints each pair's ratio of CPU time at the end (target: look-up / bare decode <= 1.05);
// CPU time rather than wall time, so that other work on the machine does not skew the ratio.
#include "site_data/compiled_store.hpp"

#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <iostream>
#include <map>
#include <string>

namespace {

using quenlor::site_data::compiled_site_store;

struct Target {
  std::string key;
  std::span<const std::uint8_t> stream;
  std::size_t size = 0;
};

// The largest entry whose key ends with `suffix`.
Target largest(std::string_view suffix) {
  Target best;
  for (const auto& [key, stream] : compiled_site_store().list_entries()) {
    if (!key.ends_with(suffix)) continue;
    const auto bytes = compiled_site_store().look_up(key);
    if (bytes && bytes->size() > best.size) best = {std::string(key), stream, bytes->size()};
  }
  return best;
}

void look_up(benchmark::State& state, const Target& target) {
  for (auto _ : state) {
    auto bytes = compiled_site_store().look_up(target.key);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * target.size));
  state.SetLabel(target.key + " (" + std::to_string(target.size) + " bytes)");
}

// The baseline: one-shot decode of the same stream into a buffer of the known size.
void bare_decode(benchmark::State& state, const Target& target) {
  for (auto _ : state) {
    std::vector<std::uint8_t> out(target.size);
    std::size_t decoded = out.size();
    const auto result = BrotliDecoderDecompress(target.stream.size(), target.stream.data(), &decoded, out.data());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * target.size));
}

void miss(benchmark::State& state) {
  const std::string key = "/zelk/no-such-series/no-such-lesson/0000.html";
  for (auto _ : state) {
    auto bytes = compiled_site_store().look_up(key);
    benchmark::DoNotOptimize(bytes);
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double time_of(const std::string& prefix) const {
    for (const auto& [name, time] : times_) {
      if (name.starts_with(prefix)) return time;
    }
    return 0;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const Target page = largest(".html");
  const Target script = largest(".js");
  if (page.key.empty() || script.key.empty()) {
    std::cerr << "the compiled-in store has no page or no script to measure\n";
    return 1;
  }
  benchmark::RegisterBenchmark("look_up/largest_page", look_up, page);
  benchmark::RegisterBenchmark("bare_decode/largest_page", bare_decode, page);
  benchmark::RegisterBenchmark("look_up/largest_script", look_up, script);
  benchmark::RegisterBenchmark("bare_decode/largest_script", bare_decode, script);
  benchmark::RegisterBenchmark("look_up/miss", miss);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  for (const char* what : {"largest_page", "largest_script"}) {
    const double ours = reporter.time_of(std::string("look_up/") + what);
    const double bare = reporter.time_of(std::string("bare_decode/") + what);
    if (ours > 0 && bare > 0) std::cout << "ratio look_up/bare_decode " << what << ": " << ours / bare << "\n";
  }
  return 0;
}
