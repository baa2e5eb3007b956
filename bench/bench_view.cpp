// The viewer of the built program (build/corvina) on a 1 GiB text file, in a
// pseudo-terminal of 80x25 that plays an xterm-256color, against `less` showing the
// same file in the same terminal, both timed on the wall clock as a user meets them:
//
// - opening the file and showing its first page: for the program from Ctrl+V on the
//   file's row to the viewer's first page, for `less` from its start to its first
//   page (the program's own start, with the directory shown and the keys typed as
//   soon as it waits for them, is given beside it);
// - 100 times PgDn, each typed when the page before is on the terminal: the time
//   from each key to its page, added up, and the bytes written to the terminal for
//   each page (until the program is quiet again).
//
// Goals: no slower than `less` (ratios at most 1) and no more terminal bytes per page
// than `less` writes. The file is made once in a temporary folder and removed at the
// end. Its lines begin with their number in ten digits, so that a page is known by the
// numbers on its first and last rows.
//
// Beside them, the viewer's own work for a page (reading and showing it, without a
// terminal) on the simulated machine over the same file.
//
//   build/bench_view
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_machine.h"
#include "bench/bench_support.h"
#include "bench/screen_model.h"
#include "platform/sim/sim_parts.h"
#include "tests/platform/terminal_exec.h"
#include "view/viewer.h"

namespace {

namespace bs = corvina::bench_support;
using corvina::platform::pty_test::ProgramOptions;
using corvina::platform::pty_test::ProgramTerminal;
using Clock = ProgramTerminal::Clock;

constexpr int rows = 25;
constexpr int columns = 80;
constexpr long long file_bytes = 1LL << 30;
constexpr int pages = 100;
constexpr int runs = 3;
constexpr std::chrono::milliseconds frame_limit{30'000};
// How long the terminal must stay quiet after a page before its bytes are counted.
constexpr std::chrono::milliseconds quiet{30};

// The program's viewer shows 23 lines a page; `less` 24 (the last row is its prompt).
constexpr int viewer_lines = 23;
constexpr int less_lines = 24;

std::string line_number(long long n) {
  char text[24];
  std::snprintf(text, sizeof text, "%010lld", n);
  return text;
}

// The 1 GiB file: numbered lines of 21 to 70 characters, as ordinary text has.
struct BigFile {
  bs::BenchFolder folder;
  std::string path = folder.path() + "/big.txt";
  BigFile() {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    const std::string words = "the quick brown fox jumps over the lazy dog and runs far away ";
    std::string chunk;
    long long written = 0;
    for (long long n = 1; written < file_bytes; ++n) {
      chunk += line_number(n);
      chunk += ' ';
      chunk.append(words, 0, static_cast<std::size_t>(10 + n % 50));
      chunk += '\n';
      if (chunk.size() >= (8u << 20) || written + static_cast<long long>(chunk.size()) >= file_bytes) {
        const std::size_t take = static_cast<std::size_t>(std::min<long long>(
            static_cast<long long>(chunk.size()), file_bytes - written));
        if (::write(fd, chunk.data(), take) != static_cast<ssize_t>(take)) {
          ::close(fd);
          throw std::runtime_error("cannot write " + path);
        }
        written += static_cast<long long>(take);
        chunk.clear();
      }
    }
    ::close(fd);
  }
};

BigFile& big() {
  static BigFile file;
  return file;
}

// Whether the terminal shows the page of `lines` lines that starts with line `first`,
// and the mark of a complete frame on its last row.
bool page_shown(const bs::ScreenModel& screen, long long first, int lines, const std::string& last_row_start) {
  return screen.row_text(0).starts_with(line_number(first)) &&
         screen.row_text(lines - 1).starts_with(line_number(first + lines - 1)) &&
         screen.row_text(rows - 1).starts_with(last_row_start);
}

// One session in the terminal: the screen it shows and the bytes it was written.
struct Session {
  bs::ScreenModel screen{rows, columns};
  long long bytes = 0;
  Clock::time_point last_piece{};
  ProgramTerminal terminal;

  explicit Session(const ProgramOptions& options)
      : terminal(options, [this](std::string_view piece, Clock::time_point at) {
          screen.feed(piece);
          bytes += static_cast<long long>(piece.size());
          last_piece = at;
        }) {}

  bool wait_for(const std::function<bool()>& done) { return terminal.read_until(done, frame_limit); }
  // Reads on until the terminal has been quiet for a while.
  void settle() { terminal.read_until([] { return false; }, quiet); }
};

// What one session measured.
struct Measured {
  double open_seconds = 0;   // to the first page
  double start_seconds = 0;  // from the process start to the first page
  double paging_seconds = 0; // the 100 page downs, added up
  double bytes_per_page = 0;
  double first_page_bytes = 0;
};

// Types PgDn `pages` times, each once the page before is shown, and counts the bytes
// of each page until the terminal is quiet again.
bool page_down(Session& s, int lines, const std::function<std::string(long long)>& last_row_start, Measured& m,
               std::string& error) {
  long long bytes = 0;
  for (int p = 1; p <= pages; ++p) {
    const long long before = s.bytes;
    const Clock::time_point typed = Clock::now();
    s.terminal.type("\x1b[6~");
    const long long first = 1LL + static_cast<long long>(p) * lines;
    if (!s.wait_for([&] { return page_shown(s.screen, first, lines, last_row_start(first)); })) {
      error = "page " + std::to_string(p) + " did not come:\n" + s.screen.row_text(0) + "\n" + s.screen.row_text(rows - 1);
      return false;
    }
    m.paging_seconds += std::chrono::duration<double>(s.last_piece - typed).count();
    s.settle();
    bytes += s.bytes - before;
  }
  m.bytes_per_page = static_cast<double>(bytes) / pages;
  return true;
}

std::string viewer_status(long long first) {
  char text[48];
  std::snprintf(text, sizeof text, " Line %05lld Col 001", first);
  return text;
}

std::optional<Measured> view_session(std::string& error) {
  const BigFile& file = big();
  ProgramOptions options;
  options.argv = {CORVINA_BINARY};
  options.cwd = file.folder.path();
  options.env = {{"CORVINA_DRIVES", "C=" + file.folder.path()}, {"NO_COLOR", ""}};
  Session s(options);
  Measured m;
  // The listing with the file on it; Ctrl+PgDn takes the bar to its last row, the file.
  const auto listed = [&] {
    for (int r = 0; r < rows; ++r) {
      if (s.screen.row_text(r).find("BIG      TXT") != std::string::npos) return true;
    }
    return false;
  };
  if (!s.wait_for(listed) ||
      !s.terminal.read_until_waiting(frame_limit)) {
    error = "the listing did not come";
    return std::nullopt;
  }
  s.terminal.type("\x1b[6;5~");
  if (!s.terminal.read_until_waiting(frame_limit)) {
    error = "the program did not wait after Ctrl+PgDn";
    return std::nullopt;
  }
  const long long before = s.bytes;
  const Clock::time_point typed = Clock::now();
  s.terminal.type("\x16");  // Ctrl+V
  if (!s.wait_for([&] { return page_shown(s.screen, 1, viewer_lines, viewer_status(1)); })) {
    error = "the viewer's first page did not come";
    return std::nullopt;
  }
  m.open_seconds = std::chrono::duration<double>(s.last_piece - typed).count();
  m.start_seconds = std::chrono::duration<double>(s.last_piece - s.terminal.started()).count();
  s.settle();
  m.first_page_bytes = static_cast<double>(s.bytes - before);
  if (!page_down(s, viewer_lines, viewer_status, m, error)) return std::nullopt;
  return m;
}

std::optional<Measured> less_session(std::string& error) {
  const BigFile& file = big();
  ProgramOptions options;
  options.argv = {"/usr/bin/less", "big.txt"};
  options.cwd = file.folder.path();
  // Plain less: no input preprocessor, no options from the environment, no history.
  options.env = {{"LESSOPEN", ""}, {"LESSCLOSE", ""}, {"LESS", ""}, {"LESSHISTFILE", "-"}};
  Session s(options);
  Measured m;
  const auto prompt = [&](long long first) { return first == 1 ? std::string("big.txt") : std::string(":"); };
  if (!s.wait_for([&] { return page_shown(s.screen, 1, less_lines, prompt(1)); })) {
    error = "less did not show its first page:\n" + s.screen.row_text(0);
    return std::nullopt;
  }
  m.open_seconds = std::chrono::duration<double>(s.last_piece - s.terminal.started()).count();
  m.start_seconds = m.open_seconds;
  s.settle();
  m.first_page_bytes = static_cast<double>(s.bytes);
  if (!page_down(s, less_lines, prompt, m, error)) return std::nullopt;
  return m;
}

// One session per iteration; the iteration's time is `part` of what it measured.
void run_sessions(benchmark::State& state, std::optional<Measured> (*session)(std::string&),
                  double Measured::*part) {
  double bytes = 0;
  double first_bytes = 0;
  double start = 0;
  for (auto _ : state) {
    std::string error;
    const std::optional<Measured> m = session(error);
    if (!m) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime((*m).*part);
    bytes += m->bytes_per_page;
    first_bytes += m->first_page_bytes;
    start += m->start_seconds;
  }
  state.counters["bytes_per_page"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
  state.counters["first_page_bytes"] = benchmark::Counter(first_bytes, benchmark::Counter::kAvgIterations);
  state.counters["start_ms"] = benchmark::Counter(start * 1e3, benchmark::Counter::kAvgIterations);
}

// The viewer on the machine of the program over the host's files, with scripted keys:
// 100 times PgDn and Esc per iteration, the time given per page.
void BM_ViewerPageInProcess(benchmark::State& state) {
  const BigFile& file = big();
  corvina::platform::sim::ScriptKeys keys;
  bs::BenchMachine host{keys};
  host.machine.dos.configure({{'C', file.folder.path()}}, file.folder.path());
  for (auto _ : state) {
    for (int p = 0; p < pages; ++p) keys.push(0x5100);  // PgDn
    keys.push(0x011B);                                  // Esc
    if (corvina::view_file("BIG.TXT") != 0) {
      state.SkipWithError("the viewer did not show BIG.TXT");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * pages);
}

constexpr const char* view_open = "ViewerFirstPage";
constexpr const char* less_open = "LessFirstPage";
constexpr const char* view_paging = "ViewerPageDown100";
constexpr const char* less_paging = "LessPageDown100";

void register_benchmarks() {
  const auto add = [](const char* name, std::optional<Measured> (*session)(std::string&), double Measured::*part) {
    benchmark::RegisterBenchmark(name, [=](benchmark::State& state) { run_sessions(state, session, part); })
        ->Iterations(runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  };
  add(view_open, view_session, &Measured::open_seconds);
  add(less_open, less_session, &Measured::open_seconds);
  add(view_paging, view_session, &Measured::paging_seconds);
  add(less_paging, less_session, &Measured::paging_seconds);
  benchmark::RegisterBenchmark("ViewerPageInProcess", BM_ViewerPageInProcess)->Unit(benchmark::kMicrosecond);
}

const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

void report(const bs::Results& results) {
  std::printf("\nGoals (wall time in an 80x25 xterm-256color pseudo-terminal, a 1 GiB file; means of %d runs):\n", runs);
  const auto view = results.time_of(view_open);
  const auto less = results.time_of(less_open);
  if (view && less) {
    const auto start = results.counter(view_open, "start_ms");
    std::printf("  first page / less: %.3f (%.2f ms from Ctrl+V / %.2f ms from the start of less; goal: at most 1) %s\n",
                *view / *less, *view * 1e3, *less * 1e3, verdict(*view <= *less));
    if (start) std::printf("  the program from its own start, through the listing, to the viewer's page: %.1f ms\n", *start);
  }
  const auto view_pages = results.time_of(view_paging);
  const auto less_pages = results.time_of(less_paging);
  if (view_pages && less_pages) {
    std::printf("  %d x PgDn / less: %.3f (%.1f ms / %.1f ms; goal: at most 1) %s\n", pages, *view_pages / *less_pages,
                *view_pages * 1e3, *less_pages * 1e3, verdict(*view_pages <= *less_pages));
  }
  const auto view_bytes = results.counter(view_paging, "bytes_per_page");
  const auto less_bytes = results.counter(less_paging, "bytes_per_page");
  if (view_bytes && less_bytes) {
    std::printf("  terminal bytes per page: %.0f, less %.0f (goal: at most) %s\n", *view_bytes, *less_bytes,
                verdict(*view_bytes <= *less_bytes));
  }
  if (const auto own = results.time_of("ViewerPageInProcess")) {
    std::printf("  the viewer's own work for a page, without a terminal: %.1f us\n", *own / pages * 1e6);
  }
  const auto view_first = results.counter(view_open, "first_page_bytes");
  const auto less_first = results.counter(less_open, "first_page_bytes");
  if (view_first && less_first) {
    std::printf("  terminal bytes for the first page: %.0f (from Ctrl+V), less %.0f (from its start)\n", *view_first,
                *less_first);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_benchmarks();
  const auto results = bs::run_benchmarks(argc, argv, [] { big(); });
  if (!results) return 1;
  report(*results);
  return 0;
}
