// Reading a directory of 10,000 files into rows and sorting them by each order,
// against `ls -l` on the same directory. The largest work block holds 32,767 rows,
// so the whole directory is read. The ratio of the two times is printed at the end;
// the goal is at most 1.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "errors/critical.h"
#include "listing/entry_line.h"
#include "listing/sort.h"
#include "platform/sim/sim_machine.h"
#include "browser/work_block.h"
#include "shell/program_reset.h"
#include "shell/program_values.h"

namespace {

using namespace corvina;

constexpr int file_count = 10'000;
constexpr const char* listing_name = "ReadAndSortListing";
constexpr const char* ls_name = "LsL";

// The machine, its drive C holding the files, and the work block.
struct Bench {
  platform::sim::SimMachine sim;
  std::unique_ptr<std::uint8_t[]> block{new std::uint8_t[block_bytes_for_rows(largest_listing_rows)]};

  Bench() {
    const std::filesystem::path dir = sim.drive_dir('C');
    for (int i = 0; i < file_count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%07d.%03d", (i * 7919) % file_count, i % 1000);
      const std::filesystem::path path = sim.write_file(name, std::string(static_cast<std::size_t>(i % 97), 'x'));
      const std::time_t when = 946'684'800 + static_cast<std::time_t>(i) * 3'601;
      const timespec times[2] = {{when, 0}, {when, 0}};
      ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    reset_program_values();
    listing_buffer = block.get();
    listing_buffer_size = block_bytes_for_rows(largest_listing_rows);
    entry_capacity = largest_listing_rows;
    install_critical_handler();
  }
  ~Bench() {
    restore_critical_handler();
    listing_buffer = nullptr;
    listing_buffer_size = 0;
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

void BM_ReadAndSortListing(benchmark::State& state) {
  bench();
  for (auto _ : state) {
    dir_view view;
    mark_totals totals;
    std::snprintf(view.search_path, sizeof view.search_path, "C:\\*.*");
    if (read_directory(view, totals, 0x4F, 0x4F) != 0 || view.row_count - view.first_sortable != file_count) {
      state.SkipWithError("the directory was not read whole");
      break;
    }
    for (std::int16_t order : {sort_date, sort_alpha, sort_time, sort_ext, sort_size}) {
      totals.sort_order = order;
      sort_listing(view, totals);
    }
    benchmark::DoNotOptimize(listing_row(view.first_sortable));
  }
}
BENCHMARK(BM_ReadAndSortListing)->Name(listing_name)->Unit(benchmark::kMillisecond);

void BM_LsL(benchmark::State& state) { bench_support::time_ls_long(state, bench().sim.drive_dir('C').string()); }
BENCHMARK(BM_LsL)->Name(ls_name)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const auto run = bench_support::run_benchmarks(argc, argv, [] { bench(); });
  if (!run) return 1;
  const std::map<std::string, double>& seconds = *run;
  const auto listing = seconds.find(listing_name);
  const auto ls = seconds.find(ls_name);
  if (listing == seconds.end() || ls == seconds.end() || ls->second <= 0) {
    std::printf("ratio: not available (both benchmarks must run)\n");
    return 0;
  }
  const double ratio = listing->second / ls->second;
  std::printf("read and sort of %d files / ls -l: %.3f (goal: at most 1) %s\n", file_count, ratio,
              ratio <= 1 ? "met" : "NOT MET");
  return 0;
}
