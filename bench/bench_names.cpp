// Acting on every file of a large directory by name: open and close, stat, delete,
// through the DOS layer by DOS name (Dos::open and close, Dos::get_attributes,
// Dos::remove_file), against the same host calls by host name (open and close,
// stat, unlink of the full path). Half the names are plain DOS names, half are long
// names that go by their aliases. Before the calls the directory is listed once,
// with find first and find next through the layer (and with readdir and stat on the
// host), as the browser lists a directory before it acts on its names.
//
// Goals: at 10,000 files the layer takes at most 2x the host calls; and it is
// linear: 100,000 files take at most 12x the 10,000-file figure.
//
// Each pass (open, stat, delete) goes over the files in listing order for at most
// `pass_budget`; its time per file is what it took over the files it reached. A
// figure is the sum of the three times per file, times the number of files: the
// measured time when every pass reached every file, an estimate from the files
// reached when a pass ran out of time (a layer whose calls grow with the directory
// would otherwise take hours at 100,000 files). Either way the figure says which.
// The directory is made once and only the files deleted are made again between
// iterations.
//
//   build/bench_names
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_machine.h"
#include "bench/bench_support.h"
#include "platform/sim/sim_parts.h"

namespace {

using namespace corvina;
namespace bs = corvina::bench_support;
using Clock = std::chrono::steady_clock;

constexpr int sizes[] = {10'000, 100'000};
constexpr int runs[] = {3, 2};  // iterations, the same for the layer and the host
constexpr std::chrono::seconds pass_budget{4};

enum Pass { pass_open, pass_stat, pass_delete, pass_count };
constexpr const char* pass_names[pass_count] = {"open_us", "stat_us", "delete_us"};

std::string bench_name(bool dos, int files) { return std::string(dos ? "DosNames/" : "HostNames/") + std::to_string(files); }

// The files, and the layer over the host file system as the program has it.
struct Bench {
  bs::BenchFolder root;
  platform::sim::ScriptKeys keys;
  bs::BenchMachine host{keys};
  platform::Dos& dos = host.machine.dos;

  Bench() {
    for (const int n : sizes) bs::make_files(folder(n), n);
  }
  std::string folder(int files) const { return root.path() + "/F" + std::to_string(files); }
};

Bench& bench() {
  static Bench b;
  return b;
}

// The layer started afresh in `dir`, and the DOS names of its files, listed as the
// browser lists them.
std::vector<std::string> list_through_layer(platform::Dos& dos, const std::string& root, const std::string& dir) {
  dos.configure({{'C', root}}, dir);
  std::vector<std::string> names;
  platform::FindData dta;
  for (bool more = dos.find_first("*.*", 0x37, dta); more; more = dos.find_next(dta)) {
    if ((dta.attrib & platform::attr_directory) == 0) names.emplace_back(dta.name);
  }
  return names;
}

// The full host paths of the files of `dir`, each stat'ed once as a listing does.
std::vector<std::string> list_on_host(const std::string& dir) {
  std::vector<std::string> paths;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return paths;
  struct stat st;
  while (const dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) paths.push_back(std::move(path));
  }
  ::closedir(d);
  return paths;
}

// One pass over `names` for at most the budget: the seconds per file over the files
// reached and how many that was; nothing when a call failed.
template <typename Call>
std::optional<std::pair<double, std::size_t>> timed_pass(const std::vector<std::string>& names, Call call) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point limit = start + pass_budget;
  std::size_t done = 0;
  Clock::time_point now = start;
  while (done < names.size()) {
    if (!call(names[done])) return std::nullopt;
    ++done;
    // The clock is read every few files: it costs as much as a host call.
    if (done % 16 == 0 || done == names.size()) {
      now = Clock::now();
      if (now >= limit) break;
    }
  }
  return std::make_pair(std::chrono::duration<double>(now - start).count() / static_cast<double>(done), done);
}

void BM_Names(benchmark::State& state, bool dos_layer, std::size_t which) {
  Bench& b = bench();
  const int files = sizes[which];
  const std::string dir = b.folder(files);
  platform::Dos& dos = b.dos;
  std::array<double, pass_count> per_file{};
  double reached = 1;  // the smallest share of the files a pass reached
  for (auto _ : state) {
    bs::make_files(dir, files);  // the ones deleted by the last iteration
    const std::vector<std::string> names = dos_layer ? list_through_layer(dos, b.root.path(), dir) : list_on_host(dir);
    if (names.size() != static_cast<std::size_t>(files)) {
      state.SkipWithError("the listing did not give every file");
      return;
    }
    std::string failed;
    const auto open_close = [&](const std::string& name) {
      if (dos_layer) {
        const int handle = dos.open(name, platform::open_read);
        if (handle < 0 || !dos.close(handle)) failed = "Dos::open " + name;
        return failed.empty();
      }
      const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::close(fd) != 0) failed = "open " + name;
      return failed.empty();
    };
    const auto stat_one = [&](const std::string& name) {
      if (dos_layer) {
        std::uint8_t attrs = 0;
        if (!dos.get_attributes(name, attrs)) failed = "Dos::get_attributes " + name;
        return failed.empty();
      }
      struct stat st;
      if (::stat(name.c_str(), &st) != 0) failed = "stat " + name;
      return failed.empty();
    };
    const auto delete_one = [&](const std::string& name) {
      if (dos_layer) {
        if (!dos.remove_file(name)) failed = "Dos::remove_file " + name;
        return failed.empty();
      }
      if (::unlink(name.c_str()) != 0) failed = "unlink " + name;
      return failed.empty();
    };
    double figure = 0;
    int pass = 0;
    for (const auto& call : {std::function<bool(const std::string&)>(open_close),
                             std::function<bool(const std::string&)>(stat_one),
                             std::function<bool(const std::string&)>(delete_one)}) {
      const auto result = timed_pass(names, call);
      if (!result) {
        failed += dos_layer ? " failed with DOS error " + std::to_string(dos.extended_error().code) : " failed";
        state.SkipWithError(failed.c_str());
        return;
      }
      per_file[static_cast<std::size_t>(pass)] += result->first;
      reached = std::min(reached, static_cast<double>(result->second) / static_cast<double>(files));
      figure += result->first * files;
      ++pass;
    }
    state.SetIterationTime(figure);
  }
  for (int pass = 0; pass < pass_count; ++pass) {
    state.counters[pass_names[pass]] =
        benchmark::Counter(per_file[static_cast<std::size_t>(pass)] * 1e6, benchmark::Counter::kAvgIterations);
  }
  state.counters["reached"] = reached;
}

}  // namespace

int main(int argc, char** argv) {
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    for (const bool dos_layer : {true, false}) {
      benchmark::RegisterBenchmark(bench_name(dos_layer, sizes[i]).c_str(), BM_Names, dos_layer, i)
          ->Iterations(runs[i])
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  const auto results = bs::run_benchmarks(argc, argv, [] { bench(); });
  if (!results) return 1;
  // A figure measured in full, or estimated from the share of the files reached.
  const auto describe = [&](const std::string& name) {
    const auto reached = results->counter(name, "reached");
    if (!reached || *reached >= 1) return std::string("measured");
    char text[96];
    std::snprintf(text, sizeof text, "estimated: a pass ran out of time after %.2f%% of the files", *reached * 100);
    return std::string(text);
  };
  std::printf("\nGoals (open + close, stat and delete of every file; means of the runs):\n");
  const auto dos_small = results->time_of(bench_name(true, sizes[0]));
  const auto host_small = results->time_of(bench_name(false, sizes[0]));
  const auto dos_large = results->time_of(bench_name(true, sizes[1]));
  const auto host_large = results->time_of(bench_name(false, sizes[1]));
  if (dos_small && host_small) {
    const double ratio = *dos_small / *host_small;
    std::printf("  %d files, DOS layer / host: %.2f (%.1f ms / %.1f ms, %s; goal: at most 2) %s\n", sizes[0], ratio,
                *dos_small * 1e3, *host_small * 1e3, describe(bench_name(true, sizes[0])).c_str(),
                ratio <= 2 ? "met" : "NOT MET");
  }
  if (dos_small && dos_large) {
    const double growth = *dos_large / *dos_small;
    std::printf("  DOS layer, %d files / %d files: %.1f (%.1f ms, %s; goal: at most 12) %s\n", sizes[1], sizes[0],
                growth, *dos_large * 1e3, describe(bench_name(true, sizes[1])).c_str(), growth <= 12 ? "met" : "NOT MET");
  }
  if (dos_large && host_large) {
    std::printf("  %d files, DOS layer / host: %.2f (for comparison; the host takes %.1f ms)\n", sizes[1],
                *dos_large / *host_large, *host_large * 1e3);
  }
  return 0;
}
