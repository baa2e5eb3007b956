#pragma once
// Pieces the benchmark programs share: running the benchmarks while keeping each
// run's mean time for the ratios printed at the end, and `ls -l` timed as the
// yardstick.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace corvina::bench_support {

// Keeps the mean real time of each run, by the name the benchmark was given, for the
// ratio; reports to the console as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
        seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Runs the benchmarks the command line asks for, after `prepare` (which makes the
// files before anything is timed), reporting to the console. Gives the mean real
// time of each run by name; nothing when the command line holds an unknown option.
inline std::optional<std::map<std::string, double>> run_benchmarks(int& argc, char** argv,
                                                                   const std::function<void()>& prepare) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return std::nullopt;
  prepare();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return std::move(reporter.seconds);
}

// One `ls -l` of `dir` per iteration, its output thrown away.
inline void time_ls_long(benchmark::State& state, const std::string& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"ls", "-l", dir.c_str(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ls", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("ls could not be started");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace corvina::bench_support
