// The browser in a directory of 10,000 files on the simulated machine: from the start
// of the program to its first complete frame, and one key that moves the bar; and,
// for comparison, `ls -l` of the same directory.
//
//   build/bench_browser
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "browser/browser.h"
#include "browser/work_block.h"
#include "errors/critical.h"
#include "listing/entry_line.h"
#include "platform/sim/sim_machine.h"
#include "platform/key_table.h"
#include "shell/program_reset.h"
#include "shell/program_values.h"
#include "shell/shell_loop.h"
#include "ui/layout.h"
#include "ui/primitives.h"

namespace {

using corvina::platform::sim::ScriptExhausted;
using corvina::platform::sim::SimMachine;

constexpr int file_count = 10000;
constexpr std::uint16_t key_down = corvina::platform::key_code("Down");

// One machine for every benchmark, with the files made once.
SimMachine* sim = nullptr;

std::filesystem::path big_directory() { return sim->drive_dir('C') / "big"; }

void make_files() {
  std::filesystem::create_directories(big_directory());
  for (int i = 0; i < file_count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%05d.txt", i);
    std::ofstream(big_directory() / name) << "some text " << i << '\n';
  }
}

// A fresh program run in the big directory, which the listing holds whole.
void start_over() {
  corvina::reset_program_values();
  sim->machine.dos.enter_host_directory(big_directory().string());
}

void BM_StartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    start_over();
    state.ResumeTiming();
    // The program runs until it first waits for a key with the frame complete.
    try {
      corvina::run_program();
      state.SkipWithError("the program ended instead of waiting for a key");
    } catch (const ScriptExhausted&) {
    }
  }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LsLong(benchmark::State& state) { corvina::bench_support::time_ls_long(state, big_directory().string()); }
BENCHMARK(BM_LsLong)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarMove(benchmark::State& state) {
  start_over();
  sim->machine.console.restore_rect(1, 1, 80, 25, corvina::screen_template.data());
  corvina::install_critical_handler();
  corvina::work_block block;
  corvina::browser_state browser;
  if (!block.allocated() || corvina::start_browser(browser) != corvina::command_end::next_key) {
    state.SkipWithError("the browser did not start");
    return;
  }
  for (auto _ : state) {
    if (browser.view.highlight_index == browser.view.row_count - 1) {
      state.PauseTiming();
      corvina::redraw_from_top(browser);
      state.ResumeTiming();
    }
    // One turn of the main loop for the key Down.
    corvina::take_critical_error();
    corvina::help_topic.clear();
    corvina::place_cursor(0, 0);
    corvina::handle_key(browser, key_down);
    corvina::redraw_highlight(browser);
  }
  corvina::restore_critical_handler();
}
BENCHMARK(BM_BarMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto machine = std::make_unique<SimMachine>();
  sim = machine.get();
  make_files();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sim = nullptr;
  return 0;
}
