// Bytes the terminal front end writes for a frame, through a pseudo-terminal that
// acts as an xterm-256color of 80x25: the first full frame, a frame in which one row
// of the list window changed, and a frame after one BIOS scroll of the list window
// (rows 8 to 23, columns 2 to 47). Goals: one row under 300 bytes, the scroll under
// 1,500 bytes.
//
//   build/bench_frontend
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/host/terminal.h"
#include "platform/video.h"
#include "tests/platform/terminal_pty.h"
#include "ui/layout.h"

namespace {

using corvina::platform::Terminal;
using corvina::platform::Video;
namespace pty_test = corvina::platform::pty_test;

// The list window, 0-based.
constexpr int list_top = 7;
constexpr int list_bottom = 22;
constexpr int list_left = 1;
constexpr int list_width = 46;
constexpr std::uint8_t list_attr = 0x1F;
constexpr std::uint8_t bar_attr = 0x70;

// A listing row as the browser shows it: name, extension, size or kind, date, time,
// attributes. Neighbouring rows differ as much as a real listing's do.
std::string listing_row(int n) {
  static constexpr const char* names[] = {
      "AUTOEXEC", "COMMAND",  "CONFIG",   "README",  "BUDGET94", "Q",        "LETTERS",  "WP51",
      "PKUNZIP",  "NC",       "MOUSE",    "HIMEM",   "SETUP",    "GAMES",    "TAXES",    "X1",
      "DRIVERS",  "REPORT",   "INSTALL",  "CHKLIST", "MEMO_03",  "TOOLS",    "ARCHIVE",  "SCAN"};
  static constexpr const char* exts[] = {"BAT", "COM", "SYS", "TXT", "WK1", "", "DOC", "EXE", "DAT"};
  const std::size_t count = sizeof names / sizeof names[0];
  const unsigned h = static_cast<unsigned>(n) * 2654435761u;
  const char* name = names[static_cast<std::size_t>(n) % count];
  const char* ext = exts[(h >> 7) % (sizeof exts / sizeof exts[0])];
  char size[16];
  if ((h >> 3) % 5 == 0) {
    std::snprintf(size, sizeof size, "%s", "<DIR>");
  } else {
    std::snprintf(size, sizeof size, "%u", (h >> 9) % 2000000);
  }
  char row[80];
  std::snprintf(row, sizeof row, " %-8s %-3s %10s  %02u-%02u-%02u  %2u:%02u%c  %s", name, ext, size,
                1 + (h >> 11) % 12, 1 + (h >> 15) % 28, 80 + (h >> 19) % 20, 1 + (h >> 23) % 12,
                (h >> 5) % 60, (h & 1) ? 'p' : 'a', (h & 2) ? ".A.." : "RA.H");
  std::string text(row);
  text.resize(list_width, ' ');
  return text;
}

void write_row(Video& video, int screen_row, const std::string& text, std::uint8_t attr) {
  for (int i = 0; i < list_width; ++i) {
    video.put_cell(screen_row, list_left + i, {static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), attr});
  }
}

// The child on the pseudo-terminal: the template with a full list window, then a
// frame for each command, each reported when it is drawn.
void front_end(const pty_test::ChildChannel& channel) {
  Video video;
  Terminal terminal;
  terminal.attach(video);
  std::copy(corvina::screen_template.begin(), corvina::screen_template.end(), video.page(0).begin());
  video.set_cursor(255, 255);
  for (int r = list_top; r <= list_bottom; ++r) write_row(video, r, listing_row(r - list_top), list_attr);
  terminal.present();
  channel.report("frame");
  int first = 0;
  int changed = 500;
  for (char c = channel.next_command(); c != 0 && c != 'q'; c = channel.next_command()) {
    if (c == 'r') {  // one row changes: another entry under the bar
      write_row(video, list_top + 4, listing_row(++changed), bar_attr);
    } else if (c == 's') {  // the window scrolls up one line, a new row at the bottom
      ++first;
      video.scroll(true, 1, list_top, list_left, list_bottom, list_left + list_width - 1, list_attr);
      write_row(video, list_bottom, listing_row(first + list_bottom - list_top), list_attr);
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
