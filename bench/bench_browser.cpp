// The built program (build/corvina) in a pseudo-terminal of 80x25 that plays an
// xterm-256color, timed on the wall clock as a user meets it:
//
// - from the start of the process to its first complete frame in folders of 10,000,
//   30,000 and 100,000 files, each against `ls -l` of the same folder (goals: at
//   most 1x, 1x and 1.5x; the first two with the whole folder listed);
// - from Ctrl+G on a 50-file subdirectory of a 100,000-entry folder to that
//   subdirectory's frame (goal: at most 10 ms);
// - its resident memory after showing the 100,000-entry folder (goal: at most the
//   peak of `ls -l` on it) and after leaving it for the small folder it started in
//   (goal: within 2 MB of what it held there at the start);
// - and, on the simulated machine, one key that moves the bar (goal: under 1 ms).
//
// The files are made once in a temporary folder, used by every benchmark, and
// removed at the end. The program runs with drive C mapped onto that folder and is
// started in the folder it shows.
//
// When is a frame complete? The same program, run on the simulated machine over the
// same folders with the same keys, records the screen at each of its key waits
// (bench/expected_frames.h); the built program draws exactly that screen on the
// terminal when it waits for the same key. A libvterm screen fed with every byte
// the program writes tells when the terminal shows it: the frame's time is the
// moment the piece of output that completed it was read. The truncation message of
// a folder larger than the listing waits for a key: its frame is the first frame,
// and the benchmark then answers it.
//
//   build/bench_browser
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_support.h"
#include "bench/expected_frames.h"
#include "bench/screen_model.h"
#include "browser/browser.h"
#include "browser/work_block.h"
#include "errors/critical.h"
#include "platform/sim/sim_machine.h"
#include "shell/program_reset.h"
#include "shell/program_values.h"
#include "tests/platform/terminal_exec.h"
#include "ui/layout.h"
#include "ui/primitives.h"

namespace {

using namespace corvina;
namespace bs = corvina::bench_support;
using corvina::platform::pty_test::ProgramTerminal;
using Clock = ProgramTerminal::Clock;

constexpr const char* message_prompt = "Press any key to continue";
// Longer than any frame takes today, so that only a frame that never comes ends a run.
constexpr std::chrono::milliseconds frame_limit{60'000};

// A folder the program starts in.
struct StartFolder {
  const char* name;  // the folder's host (and DOS) name below the drive's root
  int entries;
  double goal;       // ratio to `ls -l`
  // The rows the goal is for when the folder has more entries than the listing
  // holds (the largest listing that 16-bit row indices allow), or 0 when the goal is
  // for the whole folder.
  int rows;
  int runs;  // of the program and of `ls -l`
};
constexpr StartFolder starts[] = {
    {"N10000", 10'000, 1.0, 0, 10},
    {"N30000", 30'000, 1.0, 0, 6},
    {"HUGE", 100'000, 1.5, 32'767, 3},  // 99,999 files and B50
};
constexpr std::size_t start_count = sizeof starts / sizeof starts[0];

// The files, and the frames the program shows on them.
struct Bench {
  bs::BenchFolder root;
  std::array<bs::Recording, start_count> first;  // the first frame in each start folder
  // The 100,000-entry folder and the 50-file subdirectory in it.
  std::string huge = root.path() + "/HUGE";
  std::string small = huge + "/B50";
  // From the drive's root into HUGE, into B50, and back up to the root.
  bs::Recording tour;
  std::string tour_problem;  // why the tour cannot be measured, when it cannot

  Bench() {
    bs::make_files(small, 50);
    for (std::size_t i = 0; i < start_count; ++i) {
      const std::string dir = folder(starts[i]);
      bs::make_files(dir, dir == huge ? starts[i].entries - 1 : starts[i].entries);
      first[i] = bs::record_frames(root.path(), dir, [](const bs::Frame&) { return std::optional<bs::Step>(); });
    }
    record_tour();
  }

  std::string folder(const StartFolder& s) const { return root.path() + "/" + s.name; }
  bool first_is_message(std::size_t i) const { return first[i].frames.front().contains(message_prompt); }

  void record_tour() {
    const std::vector<bs::Step> script = {
        {"H", "Shift+H", "bar to HUGE"},       {"\x07", "Ctrl+G", "enter HUGE"},
        {"B", "Shift+B", "bar to B50"},        {"\x07", "Ctrl+G", "enter B50"},
        {"\x07", "Ctrl+G", "up to HUGE"},      {"\x07", "Ctrl+G", "up to the root"},
    };
    std::size_t next = 0;
    tour = bs::record_frames(root.path(), root.path(), [&](const bs::Frame& frame) -> std::optional<bs::Step> {
      if (frame.contains(message_prompt)) return bs::Step{" ", "Space", "answer"};
      if (next == script.size()) return std::nullopt;
      return script[next++];
    });
    // Each step must have got where it was meant to; B50 in particular must be in
    // the part of HUGE that the listing holds.
    const std::map<std::string, std::string> path_after = {
        {"enter HUGE", "C:\\HUGE\\*.*"}, {"enter B50", "C:\\HUGE\\B50\\*.*"}, {"up to the root", "C:\\*.*"}};
    for (std::size_t i = 0; i < tour.steps.size(); ++i) {
      const auto want = path_after.find(tour.steps[i].label);
      if (want == path_after.end()) continue;
      // The truncation message comes before the new listing is drawn.
      std::size_t shown = i + 1;
      while (shown < tour.frames.size() && tour.frames[shown].contains(message_prompt)) ++shown;
      if (shown >= tour.frames.size() || !tour.frames[shown].contains(want->second)) {
        tour_problem = "after \"" + want->first + "\" the path line does not show " + want->second;
      }
    }
    if (tour.steps.size() < script.size()) tour_problem = "the program stopped waiting for keys early";
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

// What the built program showed when, in one run through a recording.
struct Played {
  Clock::time_point started;
  std::vector<Clock::time_point> frame_at;  // when frame i was complete
  std::vector<Clock::time_point> typed_at;  // when step i was typed
  std::vector<long> resident_kb;            // VmRSS at frame i
};

// Runs the built program in `start_dir` through every frame and step of `recording`.
// Nothing, with `error` set, when a frame did not come.
std::optional<Played> play(const bs::Recording& recording, const std::string& start_dir, std::string& error) {
  bs::ScreenModel screen(bs::screen_rows, bs::screen_columns);
  Clock::time_point last_piece{};
  corvina::platform::pty_test::ProgramOptions options;
  options.argv = {CORVINA_BINARY};
  options.cwd = start_dir;
  options.env = {{"CORVINA_DRIVES", "C=" + bench().root.path()}, {"NO_COLOR", ""}};
  ProgramTerminal terminal(options, [&](std::string_view piece, Clock::time_point at) {
    screen.feed(piece);
    last_piece = at;
  });
  Played played;
  played.started = terminal.started();
  for (std::size_t i = 0; i < recording.frames.size(); ++i) {
    const bs::Frame& frame = recording.frames[i];
    if (!terminal.read_until([&] { return bs::frame_shown(screen, frame); }, frame_limit)) {
      error = "frame " + std::to_string(i) + " did not come; the terminal differs in\n" +
              bs::frame_difference(screen, frame);
      return std::nullopt;
    }
    played.frame_at.push_back(last_piece);
    played.resident_kb.push_back(bs::resident_kb(terminal.pid()));
    if (i < recording.steps.size()) {
      // A frame can show before its key wait (the screen is brought up to date
      // while a prompt throws away keys typed ahead): the key goes in only once the
      // program waits for it.
      if (!terminal.read_until_waiting(frame_limit)) {
        error = "the program did not wait for a key after frame " + std::to_string(i);
        return std::nullopt;
      }
      played.typed_at.push_back(Clock::now());
      terminal.type(recording.steps[i].bytes);
    }
  }
  terminal.hang_up();
  return played;
}

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::string start_name(const StartFolder& s) { return "StartToFirstFrame/" + std::to_string(s.entries); }
std::string ls_name(const StartFolder& s) { return "LsLong/" + std::to_string(s.entries); }
constexpr const char* goto_name = "CtrlGToSubdirectoryFrame";
constexpr const char* bar_name = "BarMove";

void BM_StartToFirstFrame(benchmark::State& state, std::size_t which) {
  const Bench& b = bench();
  for (auto _ : state) {
    std::string error;
    const std::optional<Played> played = play(b.first[which], b.folder(starts[which]), error);
    if (!played) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(seconds_between(played->started, played->frame_at.front()));
  }
  state.counters["message"] = b.first_is_message(which) ? 1 : 0;
}

void BM_LsLong(benchmark::State& state, std::size_t which) {
  bs::time_ls_long(state, bench().folder(starts[which]));
}

// One tour per iteration; its time is the Ctrl+G into B50.
void BM_CtrlGToSubdirectory(benchmark::State& state) {
  const Bench& b = bench();
  if (!b.tour_problem.empty()) {
    state.SkipWithError(b.tour_problem.c_str());
    return;
  }
  std::size_t enter_small = 0;
  std::size_t big_shown = 0;  // the frame of HUGE, its message answered
  for (std::size_t i = 0; i < b.tour.steps.size(); ++i) {
    if (b.tour.steps[i].label == "enter B50") enter_small = i;
    if (b.tour.steps[i].label == "bar to B50") big_shown = i;
  }
  double start_kb = 0;
  double big_kb = 0;
  double left_kb = 0;
  for (auto _ : state) {
    std::string error;
    const std::optional<Played> played = play(b.tour, b.root.path(), error);
    if (!played) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(seconds_between(played->typed_at[enter_small], played->frame_at[enter_small + 1]));
    start_kb += static_cast<double>(played->resident_kb.front());
    big_kb += static_cast<double>(played->resident_kb[big_shown]);
    left_kb += static_cast<double>(played->resident_kb.back());
  }
  state.counters["rss_start_kb"] = benchmark::Counter(start_kb, benchmark::Counter::kAvgIterations);
  state.counters["rss_big_kb"] = benchmark::Counter(big_kb, benchmark::Counter::kAvgIterations);
  state.counters["rss_left_kb"] = benchmark::Counter(left_kb, benchmark::Counter::kAvgIterations);
}

// One turn of the main loop for the key Down on the simulated machine, in the
// 10,000-file folder.
void BM_BarMove(benchmark::State& state) {
  constexpr std::uint16_t key_space = ' ';
  constexpr std::uint16_t key_down = 0x5000;
  const Bench& b = bench();
  platform::sim::SimMachine sim;
  sim.machine.dos.configure({{'C', b.root.path()}}, b.folder(starts[0]));
  reset_program_values();
  if (b.first_is_message(0)) sim.keys.push(key_space);
  sim.machine.console.restore_rect(1, 1, 80, 25, screen_template.data());
  install_critical_handler();
  work_block block;
  browser_state browser;
  if (!block.allocated() || start_browser(browser) != command_end::next_key) {
    state.SkipWithError("the browser did not start");
    restore_critical_handler();
    return;
  }
  for (auto _ : state) {
    if (browser.view.highlight_index == browser.view.row_count - 1) {
      state.PauseTiming();
      redraw_from_top(browser);
      state.ResumeTiming();
    }
    take_critical_error();
    help_topic.clear();
    place_cursor(0, 0);
    handle_key(browser, key_down);
    redraw_highlight(browser);
  }
  restore_critical_handler();
}

void register_benchmarks() {
  // Iterations fixed per folder size, the same for the program and for `ls -l`.
  for (std::size_t i = 0; i < start_count; ++i) {
    const StartFolder& s = starts[i];
    benchmark::RegisterBenchmark(start_name(s).c_str(), BM_StartToFirstFrame, i)
        ->Iterations(s.runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(ls_name(s).c_str(), BM_LsLong, i)
        ->Iterations(s.runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark(goto_name, BM_CtrlGToSubdirectory)
      ->Iterations(3)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(bar_name, BM_BarMove)->Unit(benchmark::kMicrosecond);
}

const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

void report(const bs::Results& results) {
  const Bench& b = bench();
  std::printf("\nGoals (wall time in an 80x25 xterm-256color pseudo-terminal; means of the runs):\n");
  for (std::size_t i = 0; i < start_count; ++i) {
    const StartFolder& s = starts[i];
    const auto program = results.time_of(start_name(s));
    const auto ls = results.time_of(ls_name(s));
    if (!program || !ls) continue;
    const double ratio = *program / *ls;
    // What the first frame showed: the whole folder, or the truncation message over
    // as many rows as the listing could hold.
    const bool message = b.first_is_message(i);
    const int capacity = b.first[i].capacity;
    std::string shown = message ? "the message over " + std::to_string(capacity) + " rows" : "the whole folder";
    std::string short_of;
    if (s.rows == 0 && message) short_of = " (the listing stops short of the folder)";
    if (s.rows != 0 && (!message || capacity != s.rows)) short_of = " (the goal is for the message over " + std::to_string(s.rows) + " rows)";
    std::printf("  start to first frame, %6d entries / ls -l: %.3f (%.1f ms / %.1f ms, %s; goal: at most %.1f) %s%s\n",
                s.entries, ratio, *program * 1e3, *ls * 1e3, shown.c_str(), s.goal,
                verdict(ratio <= s.goal && short_of.empty()), short_of.c_str());
  }
  if (const auto go = results.time_of(goto_name)) {
    std::printf("  Ctrl+G to the frame of a 50-file subdirectory of 100,000 entries: %.2f ms (goal: at most 10 ms) %s\n",
                *go * 1e3, verdict(*go <= 0.010));
    const auto big = results.counter(goto_name, "rss_big_kb");
    const auto start = results.counter(goto_name, "rss_start_kb");
    const auto left = results.counter(goto_name, "rss_left_kb");
    const auto ls_peak = results.counter(ls_name(starts[start_count - 1]), "max_rss_kb");
    if (big && ls_peak) {
      std::printf("  resident after showing 100,000 entries: %.0f kB, ls -l peak %.0f kB (goal: at most) %s\n", *big,
                  *ls_peak, verdict(*big <= *ls_peak));
    }
    if (start && left) {
      std::printf("  resident back in a small folder: %.0f kB, at the start %.0f kB: %+.0f kB (goal: at most +2048 kB) %s\n",
                  *left, *start, *left - *start, verdict(*left - *start <= 2048));
    }
  } else if (!b.tour_problem.empty()) {
    std::printf("  Ctrl+G and memory: not measured: %s\n", b.tour_problem.c_str());
  }
  if (const auto bar = results.time_of(bar_name)) {
    std::printf("  one bar move (simulated machine): %.1f us (goal: under 1 ms) %s\n", *bar * 1e6, verdict(*bar < 0.001));
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_benchmarks();
  const auto results = bs::run_benchmarks(argc, argv, [] { bench(); });
  if (!results) return 1;
  report(*results);
  return 0;
}
