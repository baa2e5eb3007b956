#pragma once
// Running the in-process benchmarks (google benchmark) while keeping each run's mean
// time and counters for the figures printed at the end.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvina::bench_support {

// What the runs gave, by the name each benchmark was given: the mean real (or
// manual) time of an iteration in seconds, and the counters.
struct Results {
  std::map<std::string, double> seconds;
  std::map<std::string, std::map<std::string, double>> counters;

  // The mean time of a run, or nothing when it did not run.
  std::optional<double> time_of(const std::string& name) const {
    const auto it = seconds.find(name);
    if (it == seconds.end() || it->second <= 0) return std::nullopt;
    return it->second;
  }
  std::optional<double> counter(const std::string& name, const std::string& counter_name) const {
    const auto run = counters.find(name);
    if (run == counters.end()) return std::nullopt;
    const auto it = run->second.find(counter_name);
    if (it == run->second.end()) return std::nullopt;
    return it->second;
  }
};

// Keeps what each run gave for the ratios; reports to the console as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  Results results;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
        const std::string& name = run.run_name.function_name;
        results.seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        for (const auto& [key, counter] : run.counters) results.counters[name][key] = counter.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Runs the benchmarks the command line asks for, after `prepare` (which makes the
// files before anything is timed), reporting to the console. Nothing when the
// command line holds an unknown option.
inline std::optional<Results> run_benchmarks(int& argc, char** argv, const std::function<void()>& prepare) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return std::nullopt;
  prepare();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return std::move(reporter.results);
}

}  // namespace corvina::bench_support
