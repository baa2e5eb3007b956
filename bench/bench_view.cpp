// The viewer of the built program (build/corvina) on a 1 GiB text file, in a
// pseudo-terminal of 80x25 that plays an xterm-256color, against `less` showing the
// same file in the same terminal, both timed on the wall clock as a user meets them:
//
// - from the start of the process to the first page of the file, for both alike:
//   `less big.txt` from its start, Corvina from its start through its listing, the
//   bar taken to the file (Ctrl+PgDn) and Ctrl+V, each key typed as soon as the
//   program waits for it (the time from Ctrl+V alone is printed beside, not compared);
// - 100 times PgDn, each typed when the page before is on the terminal: the time
//   from each key to its page, added up, and the bytes written to the terminal for
//   each page (until the program is quiet again).
//
// Goals: no slower than `less` (ratios at most 1) and no more terminal bytes per page
// than `less` writes. Rounds alternate which program goes first, after one
// session of each that is not counted; the figures are medians. The file is made once
// in a temporary folder and removed at the end. Its lines begin with their number in
// ten digits, so that a page is known by the numbers on its first and last rows.
//
//   build/bench_view
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_support.h"
#include "bench/bench_table.h"
#include "bench/pty_session.h"
#include "bench/screen_model.h"
#include "tests/platform/host/terminal_exec.h"

namespace {

namespace bs = corvina::bench_support;
using corvina::platform::pty_test::ProgramOptions;
using corvina::platform::pty_test::ProgramTerminal;
using Clock = ProgramTerminal::Clock;

constexpr int rows = 25;
constexpr int columns = 80;
constexpr long long file_bytes = 1LL << 30;
constexpr int pages = 100;
constexpr int runs = 5;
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
  // Corvina's start in parts (printed, not compared): from the start to the last byte
  // of its listing, and the time between the program's last byte and each key typed.
  double listing_seconds = 0;
  double gap_seconds = 0;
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
  const auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  m.listing_seconds = seconds(s.terminal.started(), s.last_piece);
  m.gap_seconds = seconds(s.last_piece, Clock::now());
  const Clock::time_point before_bar = Clock::now();
  s.terminal.type("\x1b[6;5~");
  if (!s.terminal.read_until_waiting(frame_limit)) {
    error = "the program did not wait after Ctrl+PgDn";
    return std::nullopt;
  }
  const long long before = s.bytes;
  const Clock::time_point typed = Clock::now();
  m.gap_seconds += seconds(std::max(s.last_piece, before_bar), typed);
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

}  // namespace

// Rounds of the viewer and of less in turn (their order alternating), medians.
int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  big();
  bs::Table table;
  std::vector<double> view_start, less_start, view_paging, less_paging, view_bytes, less_bytes;
  std::string error;
  // One session of each first, to bring the file into the cache for both alike.
  for (int r = -1; r < runs && error.empty(); ++r) {
    for (int side = 0; side < 2 && error.empty(); ++side) {
      const bool ours = (side == 0) == (r % 2 == 0);
      std::optional<Measured> m;
      try {
        m = ours ? view_session(error) : less_session(error);
      } catch (const std::exception& e) {
        error = std::string("could not be started: ") + e.what();
      }
      if (!m) {
        error = std::string(ours ? "Corvina: " : "less: ") + error;
        break;
      }
      if (r < 0) continue;
      (ours ? view_start : less_start).push_back(m->start_seconds);
      (ours ? view_paging : less_paging).push_back(m->paging_seconds);
      (ours ? view_bytes : less_bytes).push_back(m->bytes_per_page);
      if (ours) {
        std::printf("  round %d (not compared): listing %.2f ms from the start, Ctrl+V to the first page %.2f ms, "
                    "program waiting to key typed %.2f ms\n",
                    r + 1, m->listing_seconds * 1e3, m->open_seconds * 1e3, m->gap_seconds * 1e3);
      }
    }
  }
  if (!error.empty()) {
    table.failed("viewer, start to the first page of 1 GiB", error);
    return table.report();
  }
  const double vs = bs::median(view_start), ls = bs::median(less_start);
  table.add({"viewer, start to the first page of 1 GiB (both from start)", bs::ms(vs), "less " + bs::ms(ls),
             bs::ratio_text(vs / ls), "<= 1", vs <= ls, ""});
  const double vp = bs::median(view_paging), lp = bs::median(less_paging);
  table.add({"viewer, 100 x PgDn, key to page, summed", bs::ms(vp), "less " + bs::ms(lp), bs::ratio_text(vp / lp), "<= 1",
             vp <= lp, ""});
  const double vb = bs::median(view_bytes), lb = bs::median(less_bytes);
  table.add({"viewer, terminal bytes per page", bs::fixed(vb, 0) + " B", "less " + bs::fixed(lb, 0) + " B",
             bs::ratio_text(vb / lb), "<= 1", vb <= lb, ""});
  return table.report();
}
