#pragma once
// Pieces the benchmark programs share: running the benchmarks while keeping each
// run's mean time for the ratios printed at the end, `ls -l` timed (and its peak
// memory taken) as the yardstick, and the resident memory of a running process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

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

// One `ls -l` of `dir`, its output thrown away: the wall time from its start to its
// end. Nothing when it could not be started.
struct LsRun {
  double seconds = 0;
};
inline std::optional<LsRun> ls_long_once(const std::string& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"ls", "-l", dir.c_str(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "ls", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  return LsRun{std::chrono::duration<double>(end - start).count()};
}

// The peak resident size of one `ls -l` of `dir` in kilobytes, 0 when it cannot be
// taken. Not its rusage: a child spawned from this process starts in this process's
// memory, which the kernel counts in the child's ru_maxrss, so a large benchmark
// would be charged to `ls`. Its own peak (VmHWM) is read as it ends, stopped there
// by ptrace.
inline long ls_long_peak_kb(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    const int out = ::open("/dev/null", O_WRONLY);
    ::dup2(out, 1);
    ::execlp("ls", "ls", "-l", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  long peak = 0;
  int status = 0;
  // Stopped at the exec: from now on stop again as it ends.
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return 0;
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
  ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  while (::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    long deliver = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      std::ifstream file("/proc/" + std::to_string(pid) + "/status");
      std::string key;
      while (file >> key) {
        if (key == "VmHWM:") file >> peak;
        file.ignore(4096, '\n');
      }
    } else if (WSTOPSIG(status) != SIGTRAP) {
      deliver = WSTOPSIG(status);  // a signal of its own: pass it on
    }
    ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(deliver));
  }
  return peak;
}

// One `ls -l` of `dir` per iteration, its time also given as the iteration's manual
// time; and, outside the times, the mean of its peak resident size as the counter
// max_rss_kb.
inline void time_ls_long(benchmark::State& state, const std::string& dir) {
  double peak = 0;
  for (auto _ : state) {
    const std::optional<LsRun> run = ls_long_once(dir);
    if (!run) {
      state.SkipWithError("ls could not be started");
      break;
    }
    state.SetIterationTime(run->seconds);
    state.PauseTiming();
    peak += static_cast<double>(ls_long_peak_kb(dir));
    state.ResumeTiming();
  }
  state.counters["max_rss_kb"] = benchmark::Counter(peak, benchmark::Counter::kAvgIterations);
}

// VmRSS of a running process in kilobytes, 0 when it cannot be read.
inline long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

}  // namespace corvina::bench_support
