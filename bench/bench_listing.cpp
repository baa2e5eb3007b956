// Reading a directory of 10,000 and of 30,000 files into rows and sorting them by
// each order (and the sorts alone), inside this process: the listing's own work per entry, reported as a
// figure to work on. It sets no ratio: the program's first frame from its start is
// compared with nnn's, both as processes, by bench_browser. The listing holds at most
// entry_capacity rows (the largest work block gives): where the directory has more
// entries, the read stops there with the truncation message, answered by a key.
//
//   build/bench_listing
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_support.h"
#include "errors/critical.h"
#include "listing/entry_line.h"
#include "listing/sort.h"
#include "platform/sim/sim_machine.h"
#include "browser/work_block.h"
#include "common/program_values.h"

namespace {

using namespace corvina;
namespace bs = corvina::bench_support;

struct Folder {
  const char* name;  // below drive C
  int files;
};
constexpr Folder folders[] = {{"N10000", 10'000}, {"N30000", 30'000}};
constexpr std::size_t folder_count = sizeof folders / sizeof folders[0];

std::string listing_name(const Folder& f) { return "ReadAndSortListing/" + std::to_string(f.files); }
std::string sort_name(const Folder& f) { return "SortListing/" + std::to_string(f.files); }

// The machine, its drive C holding the folders, and the largest work block.
struct Bench {
  platform::sim::SimMachine sim;
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(block_bytes_for_rows(largest_listing_rows));
  // Whether reading each folder meets the truncation message, and the rows it gives.
  bool truncated[folder_count] = {};
  int rows[folder_count] = {};

  Bench() {
    for (const Folder& f : folders) bs::make_files((sim.drive_dir('C') / f.name).string(), f.files);
    reset_program_state();
    program().listing_buffer = block.data();
    program().listing_buffer_size = block.size();
    program().entry_capacity = largest_listing_rows;
    install_critical_handler();
    // A first read of each, untimed: does it stop at the capacity with the message,
    // which waits for a key that is not there yet?
    for (std::size_t i = 0; i < folder_count; ++i) {
      DirView view;
      MarkTotals totals;
      try {
        read_folder(view, totals, folders[i], false);
      } catch (const platform::sim::ScriptExhausted&) {
        truncated[i] = true;
        read_folder(view, totals, folders[i], true);
      }
      rows[i] = view.row_count;
    }
  }
  ~Bench() {
    restore_critical_handler();
    program().listing_buffer = nullptr;
    program().listing_buffer_size = 0;
  }

  // The reading as the browser does it; `answer` types the key for the message.
  int read_folder(DirView& view, MarkTotals& totals, const Folder& f, bool answer) {
    std::snprintf(view.search_path, sizeof view.search_path, "C:\\%s\\*.*", f.name);
    if (answer) sim.keys.push('x');
    return corvina::read_directory(view, totals, 0x4F, 0x4F);
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

void BM_ReadAndSortListing(benchmark::State& state, std::size_t which) {
  Bench& b = bench();
  for (auto _ : state) {
    DirView view;
    MarkTotals totals;
    if (b.read_folder(view, totals, folders[which], b.truncated[which]) != 0 || view.row_count != b.rows[which]) {
      state.SkipWithError("the directory did not give the rows of the first reading");
      break;
    }
    for (std::int16_t order : {sort_date, sort_alpha, sort_time, sort_ext, sort_size}) {
      totals.sort_order = order;
      sort_listing(view, totals);
    }
    benchmark::DoNotOptimize(listing_row(view.first_sortable));
  }
  state.counters["rows"] = b.rows[which];
}

// The five sorts alone, over rows read once.
void BM_SortListing(benchmark::State& state, std::size_t which) {
  Bench& b = bench();
  DirView view;
  MarkTotals totals;
  if (b.read_folder(view, totals, folders[which], b.truncated[which]) != 0 || view.row_count != b.rows[which]) {
    state.SkipWithError("the directory did not give the rows of the first reading");
    return;
  }
  for (auto _ : state) {
    for (std::int16_t order : {sort_date, sort_alpha, sort_time, sort_ext, sort_size}) {
      totals.sort_order = order;
      sort_listing(view, totals);
    }
    benchmark::DoNotOptimize(listing_row(view.first_sortable));
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (std::size_t i = 0; i < folder_count; ++i) {
    benchmark::RegisterBenchmark(listing_name(folders[i]).c_str(), BM_ReadAndSortListing, i)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(sort_name(folders[i]).c_str(), BM_SortListing, i)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  const auto results = bs::run_benchmarks(argc, argv, [] { bench(); });
  if (!results) return 1;
  std::printf("\nThe listing's own work (wall time, means of the runs; no goal):\n");
  for (std::size_t i = 0; i < folder_count; ++i) {
    const auto listing = results->time_of(listing_name(folders[i]));
    if (!listing) continue;
    std::printf("  read and sort by every order, %d files (%d rows): %.1f ms, %.2f us a row%s\n", folders[i].files,
                bench().rows[i], *listing * 1e3, *listing * 1e6 / bench().rows[i],
                bench().truncated[i] ? " (the listing stops at its capacity)" : "");
    if (const auto sorts = results->time_of(sort_name(folders[i]))) {
      std::printf("    of which the five sorts: %.1f ms\n", *sorts * 1e3);
    }
  }
  return 0;
}
