// Bytes the terminal front end writes for a frame, through a pseudo-terminal that
// acts as an xterm-256color of 80x25: the first full frame, a frame in which one row
// of the list window changed, and a frame after one BIOS scroll of the list window
// (rows 8 to 23, columns 2 to 47). Goals: one row under 300 bytes, the scroll under
// 1,500 bytes.
//
// With --side-by-side it runs the built program instead, and mc and nnn where they
// are installed, in the same pseudo-terminal over the same folder, sends each the
// same keys and counts the bytes each key makes it write: a Down inside the list
// window, a Down that scrolls it, a PgDn, and entering a directory. Goal: no more
// than the smaller of the other two programs' counts; where neither is installed,
// than the counts they were measured at elsewhere (Down 140, scroll 160, PgDn 288).
//
//   build/bench_frontend
//   build/bench_frontend --side-by-side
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
#include "platform/sim/temp_folder.h"
#include "platform/video.h"
#include "tests/platform/template_front_end.h"
#include "tests/platform/terminal_pty.h"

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

// ---------------------------------------------------------------------------------
// Side by side with the programs a user would pick instead.

namespace fs = std::filesystem;

// A folder as a user has one: a subdirectory and files of many names, sizes and
// dates, more than a window holds.
fs::path make_folder(const fs::path& root) {
  const fs::path work = root / "c" / "work";
  fs::create_directories(work / "projects");
  for (int i = 0; i < 12; ++i) std::ofstream(work / "projects" / ("notes" + std::to_string(i) + ".txt")) << i;
  static constexpr const char* stems[] = {"autoexec", "budget", "chapter", "config",  "draft",  "invoice", "letter",
                                          "minutes",  "notes",  "photo",   "readme",  "report", "setup",   "summary",
                                          "taxes",    "todo",   "travel",  "verse",   "wages",  "zipcodes"};
  static constexpr const char* exts[] = {"txt", "doc", "xls", "bat", "sys", "jpg", "pdf", "md"};
  for (int i = 0; i < 80; ++i) {
    const unsigned h = static_cast<unsigned>(i) * 2654435761u;
    const std::string name = std::string(stems[i % 20]) + (i >= 20 ? std::to_string(i / 20) : "") + "." + exts[(h >> 9) % 8];
    std::ofstream(work / name) << std::string((h >> 5) % 40000, 'x');
    const timeval times[2] = {{static_cast<time_t>(700000000 + (h >> 3) % 900000000), 0},
                              {static_cast<time_t>(700000000 + (h >> 3) % 900000000), 0}};
    ::utimes((work / name).c_str(), times);
  }
  fs::create_directories(root / "home");
  return work;
}

// What one program gets: how to start it, and its keys for each step.
struct Contender {
  std::string name;
  std::string program;             // empty: not installed
  std::vector<std::string> env;    // NAME=value
  std::string prepare;             // keys before the first step (a sort, say)
  std::string to_top;              // the first row of the listing
  std::string to_directory;        // from the first row to the subdirectory's row
  std::string enter;               // into the highlighted directory
};

std::string on_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t begin = 0; begin <= rest.size();) {
    std::size_t end = rest.find(':', begin);
    if (end == std::string::npos) end = rest.size();
    const std::string candidate = rest.substr(begin, end - begin) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    begin = end + 1;
  }
  return {};
}

constexpr const char* down = "\x1b[B";
constexpr const char* page_down = "\x1b[6~";

struct Counts {
  std::optional<double> down_inside, down_scrolls, page_down, enter_directory;
};

// The terminal the programs run in: xterm as it is (with left and right margins), or
// what tmux gives the programs in its panes (no margins).
struct TerminalKind {
  const char* term;
  bool margins;
  bool goals_measured_elsewhere;  // the counts mc and nnn were measured at elsewhere apply here
};

Counts measure(const Contender& c, const fs::path& root, const fs::path& work, const TerminalKind& kind) {
  Counts counts;
  if (c.program.empty()) return counts;
  pty_test::PtyOptions options;
  options.term = kind.term;
  options.left_right_margins = kind.margins;
  pty_test::PtyTerminal pty(options, [&](const pty_test::ChildChannel&) {
    ::chdir(work.c_str());
    ::setenv("HOME", (root / "home").c_str(), 1);
    for (const std::string& e : c.env) ::putenv(const_cast<char*>(e.c_str()));
    ::execl(c.program.c_str(), c.program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  });
  auto key = [&](const std::string& bytes) {
    pty.type(bytes);
    return static_cast<double>(pty.output_until_quiet().size());
  };
  pty.output_until_quiet(500);  // the first screen
  if (!c.prepare.empty()) key(c.prepare);
  counts.down_inside = key(down);
  for (int i = 0; i < 30; ++i) key(down);  // the bar on the window's last row
  counts.down_scrolls = key(down);
  counts.page_down = key(page_down);
  key(c.to_top);
  if (!c.to_directory.empty()) key(c.to_directory);
  counts.enter_directory = key(c.enter);
  ::kill(pty.pid(), SIGTERM);
  return counts;
}

struct TerminalKind;
bool print_counts(const TerminalKind& kind, const std::vector<Counts>& counts);

int side_by_side() {
  const corvina::platform::sim::TempFolder folder("corvina-bench");
  const fs::path root = folder.path();
  const fs::path work = make_folder(root);
  const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
  std::vector<Contender> contenders = {
      {"corvina", (self / "corvina").string(),
       {"CORVINA_DRIVES=C=" + (root / "c").string(), "COMSPEC=/bin/sh"},
       "\x1b[20~" /* F9: by name, directories first */, "\x1b[5;5~" /* Ctrl+PgUp */,
       "\x1b[B\x1b[B\x1b[B" /* past .., A and C */, "\x07" /* Ctrl+G */},
      {"mc", on_path("mc"), {"MC_HOME=" + (root / "home").string()}, "", "\x1b[1~" /* Home */, "\x1b[B", "\r"},
      {"nnn", on_path("nnn"), {}, "", "\x1b[1~", "", "\r"},
  };
  for (const Contender& c : contenders) {
    if (c.program.empty()) std::printf("%s is not installed: skipped\n", c.name.c_str());
  }
  bool met = true;
  for (const TerminalKind& kind : {TerminalKind{"xterm-256color", true, true}, TerminalKind{"tmux-256color", false, false}}) {
    std::vector<Counts> counts;
    for (const Contender& c : contenders) counts.push_back(measure(c, root, work, kind));
    met = print_counts(kind, counts) && met;
  }
  return met ? 0 : 1;
}

// One table of counts; whether Corvina met every goal in it.
bool print_counts(const TerminalKind& kind, const std::vector<Counts>& counts) {
  struct Row {
    const char* what;
    std::optional<double> Counts::*field;
    double measured_elsewhere;  // the smaller of mc and nnn; 0: none
  };
  const Row rows[] = {
      {"Down inside the window", &Counts::down_inside, 140},
      {"Down that scrolls", &Counts::down_scrolls, 160},
      {"PgDn", &Counts::page_down, 288},
      {"entering a directory", &Counts::enter_directory, 0},
  };
  std::printf("\nBytes written for one key (80x25 %s pseudo-terminal%s):\n", kind.term,
              kind.margins ? ", with left and right margins" : ", no left and right margins");
  std::printf("  %-24s %8s %8s %8s   %s\n", "", "corvina", "mc", "nnn", "goal");
  bool met = true;
  for (const Row& r : rows) {
    auto shown = [&](std::size_t i) {
      const auto& v = counts[i].*r.field;
      return v ? std::to_string(static_cast<long>(*v)) : std::string("-");
    };
    double goal = 0;
    const char* source = "";
    for (std::size_t i = 1; i < counts.size(); ++i) {
      if (const auto& v = counts[i].*r.field; v && (goal == 0 || *v < goal)) {
        goal = *v;
        source = "the smaller of mc and nnn";
      }
    }
    if (goal == 0 && r.measured_elsewhere > 0 && kind.goals_measured_elsewhere) {
      goal = r.measured_elsewhere;
      source = "as measured elsewhere";
    }
    std::string verdict = "no goal";
    if (goal > 0 && counts[0].*r.field) {
      const bool ok = *(counts[0].*r.field) <= goal;
      met = met && ok;
      verdict = "at most " + std::to_string(static_cast<long>(goal)) + " (" + source + "): " + (ok ? "met" : "MISSED");
    }
    std::printf("  %-24s %8s %8s %8s   %s\n", r.what, shown(0).c_str(), shown(1).c_str(), shown(2).c_str(),
                verdict.c_str());
  }
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--side-by-side") == 0) return side_by_side();
  }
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
