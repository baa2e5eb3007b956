// Find first and find next over a directory of 100,000 host files, their DOS names
// mapped, against a plain readdir of the same directory with a stat of every entry.
// Half the names are valid short names, half are long names that get aliases. The
// ratio of the two times is printed at the end, for a directory read again (as the
// browser re-reads the directory it shows) and for a first reading; the goal is at
// most 2.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/bench_files.h"
#include "bench/bench_support.h"
#include "platform/sim/sim_machine.h"

namespace {

using namespace corvina;

constexpr int file_count = 100'000;
constexpr const char* find_name = "FindFirstNext";
constexpr const char* find_cold_name = "FindFirstNextCold";
constexpr const char* readdir_name = "ReaddirStat";

// The machine, with drive C on a directory that holds the files.
struct Bench {
  platform::sim::SimMachine sim;
  std::string dir = (sim.drive_dir('C') / "many").string();

  Bench() {
    bench_support::make_files(dir, file_count);
    restart();
  }
  // Configures the DOS services afresh: nothing is remembered of earlier reads.
  void restart() {
    const platform::DriveMap drives{{'C', sim.drive_dir('C').string()}};
    sim.machine.dos.configure(drives, dir);
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

// `cold`: every search starts with nothing remembered from the one before, as the
// first reading of a directory does.
void find_all(benchmark::State& state, bool cold) {
  Bench& b = bench();
  platform::Dos& dos = b.sim.machine.dos;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      b.restart();
      state.ResumeTiming();
    }
    platform::FindData dta;
    int found = 0;
    for (bool more = dos.find_first("*.*", 0x37, dta); more; more = dos.find_next(dta)) ++found;
    if (found != file_count + 2) {  // "." and ".." too
      state.SkipWithError("the search did not give every entry");
      break;
    }
    benchmark::DoNotOptimize(dta);
  }
  state.counters["entries"] = benchmark::Counter(static_cast<double>(file_count) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
void BM_FindFirstNext(benchmark::State& state) { find_all(state, false); }
BENCHMARK(BM_FindFirstNext)->Name(find_name)->Unit(benchmark::kMillisecond)->MinTime(3);
void BM_FindFirstNextCold(benchmark::State& state) { find_all(state, true); }
BENCHMARK(BM_FindFirstNextCold)->Name(find_cold_name)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ReaddirStat(benchmark::State& state) {
  const std::string& dir = bench().dir;
  std::string path;
  for (auto _ : state) {
    DIR* d = ::opendir(dir.c_str());
    int found = 0;
    struct stat st;
    while (const dirent* entry = ::readdir(d)) {
      path.assign(dir).append("/").append(entry->d_name);
      if (::stat(path.c_str(), &st) == 0) ++found;
    }
    ::closedir(d);
    if (found != file_count + 2) {
      state.SkipWithError("readdir did not give every entry");
      break;
    }
    benchmark::DoNotOptimize(st);
  }
  state.counters["entries"] = benchmark::Counter(static_cast<double>(file_count) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReaddirStat)->Name(readdir_name)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  const auto run = bench_support::run_benchmarks(argc, argv, [] { bench(); });
  if (!run) return 1;
  const std::optional<double> plain = run->time_of(readdir_name);
  if (!plain) {
    std::printf("ratio: not available (%s must run)\n", readdir_name);
    return 0;
  }
  for (const char* name : {find_name, find_cold_name}) {
    const std::optional<double> find = run->time_of(name);
    if (!find) continue;
    const double ratio = *find / *plain;
    std::printf("%s of %d files / readdir + stat: %.3f (goal: at most 2) %s\n", name, file_count, ratio,
                ratio <= 2 ? "met" : "NOT MET");
  }
  return 0;
}
