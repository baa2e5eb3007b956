// Bytes the terminal front end writes for a frame, through a pseudo-terminal that
// acts as an xterm-256color of 80x25: the first full frame, a frame in which one row
// of the list window changed, and a frame after one BIOS scroll of the list window
// (rows 8 to 23, columns 2 to 47). Goals: one row under 300 bytes, the scroll under
// 1,500 bytes. (The bytes the built program writes per key beside nnn and mc are
// measured by bench_browser.)
//
//   build/bench_frontend
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/terminal.h"
#include "platform/bios/video.h"
#include "tests/platform/host/template_front_end.h"
#include "tests/platform/host/terminal_pty.h"

namespace {

using corvina::platform::Terminal;
using corvina::platform::Video;
namespace pty_test = corvina::platform::pty_test;

using pty_test::bar_attr;
using pty_test::list_attr;
using pty_test::list_bottom;
using pty_test::list_left;
using pty_test::list_right;
using pty_test::list_top;
using pty_test::write_row;

// The child on the pseudo-terminal: the template with a full list window, then a
// frame for each command, each reported when it is drawn.
void front_end(const pty_test::ChildChannel& channel) {
  pty_test::TemplateFrontEnd screen;
  Video& video = screen.video;
  Terminal& terminal = screen.terminal;
  for (int r = list_top; r <= list_bottom; ++r) write_row(video, r, r - list_top, list_attr);
  terminal.present();
  channel.report("frame");
  int first = 0;
  int changed = 500;
  for (char c = channel.next_command(); c != 0 && c != 'q'; c = channel.next_command()) {
    if (c == 'r') {  // one row changes: another entry under the bar
      write_row(video, list_top + 4, ++changed, bar_attr);
    } else if (c == 's') {  // the window scrolls up one line, a new row at the bottom
      ++first;
      video.scroll(true, 1, list_top, list_left, list_bottom, list_right, list_attr);
      write_row(video, list_bottom, first + list_bottom - list_top, list_attr);
    }
    terminal.present();
    channel.report("frame");
  }
}

double frame_bytes(pty_test::PtyTerminal& pty) {
  const auto report = pty.next_report();
  if (report.line != "frame") std::abort();
  return static_cast<double>(report.output.size());
}

std::map<std::string, double> figures;

void record(benchmark::State& state, const char* name, double total, std::int64_t frames) {
  const double per_frame = frames > 0 ? total / static_cast<double>(frames) : 0;
  state.counters["bytes"] = per_frame;
  figures[name] = per_frame;
}

void BM_FirstFrame(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    pty_test::PtyTerminal pty({}, front_end);
    total += frame_bytes(pty);
  }
  record(state, "first full frame", total, state.iterations());
}

// A frame after the child's `command` ('r' one row, 's' the scroll), on a screen
// already shown.
void BM_Frame(benchmark::State& state, char command, const char* name) {
  pty_test::PtyTerminal pty({}, front_end);
  frame_bytes(pty);
  double total = 0;
  for (auto _ : state) {
    pty.command(command);
    total += frame_bytes(pty);
  }
  record(state, name, total, state.iterations());
}

BENCHMARK(BM_FirstFrame)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, one_row_changed, 'r', "one list row changed")
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, list_scrolled, 's', "list window scrolled")
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  struct Goal {
    const char* name;
    double limit;
  };
  const Goal goals[] = {{"first full frame", 0}, {"one list row changed", 300}, {"list window scrolled", 1500}};
  std::printf("\nBytes written to the terminal per frame (xterm-256color, 80x25):\n");
  bool met = true;
  for (const Goal& g : goals) {
    const auto it = figures.find(g.name);
    if (it == figures.end()) continue;
    if (g.limit > 0) {
      const bool ok = it->second < g.limit;
      met = met && ok;
      std::printf("  %-22s %7.0f bytes  (goal: under %.0f) %s\n", g.name, it->second, g.limit, ok ? "met" : "MISSED");
    } else {
      std::printf("  %-22s %7.0f bytes\n", g.name, it->second);
    }
  }
  return met ? 0 : 1;
}
