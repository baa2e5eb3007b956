#pragma once
// One program (Corvina or a peer) in an 80x25 pseudo-terminal, as a user meets it:
// every byte it writes goes into a terminal model (libvterm), keys are typed one at
// a time, and a screen counts as finished when it shows what the caller expects and
// the program has then written nothing more for a while. Its time is the moment the
// last byte of it was read, so the quiet wait itself is never counted; the same rule
// holds for every program measured.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/screen_model.h"
#include "tests/platform/host/terminal_exec.h"

namespace corvina::bench_support {

using platform::pty_test::ProgramOptions;
using platform::pty_test::ProgramTerminal;
using Clock = ProgramTerminal::Clock;

// How long a program must stay silent after the screen shows what was expected.
inline constexpr std::chrono::milliseconds quiet_after{150};
// Longer than any screen takes, so that only a screen that never comes ends a run.
inline constexpr std::chrono::milliseconds screen_limit{60'000};

inline double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Whether any row of the screen holds `text`, ignoring case.
inline bool screen_has(const ScreenModel& screen, std::string_view text) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  };
  const std::string want = lower(std::string(text));
  for (int r = 0; r < screen.rows(); ++r) {
    if (lower(screen.row_text(r)).find(want) != std::string::npos) return true;
  }
  return false;
}

// The rows of the screen that hold `text` (ignoring case).
inline int rows_with(const ScreenModel& screen, std::string_view text) {
  int n = 0;
  for (int r = 0; r < screen.rows(); ++r) {
    std::string row = screen.row_text(r);
    for (char& c : row) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (row.find(text) != std::string::npos) ++n;
  }
  return n;
}

inline std::string screen_text(const ScreenModel& screen) {
  std::string out;
  for (int r = 0; r < screen.rows(); ++r) out += "  |" + screen.row_text(r) + "|\n";
  return out;
}

// What one key (or the start) cost: the wall time to the last byte of the finished
// screen and the bytes written for it.
struct Cost {
  double seconds = 0;
  long long bytes = 0;
};

using ScreenTest = std::function<bool(const ScreenModel&)>;

class PtySession {
 public:
  explicit PtySession(const ProgramOptions& options)
      : terminal_(options, [this](std::string_view piece, Clock::time_point at) {
          screen_.feed(piece);
          bytes_ += static_cast<long long>(piece.size());
          last_piece_ = at;
        }) {
    mark_ = terminal_.started();
  }

  // Ended at once: some programs take seconds to notice a hang-up.
  ~PtySession() {
    if (terminal_.pid() > 0) ::kill(terminal_.pid(), SIGKILL);
    terminal_.hang_up();
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  const ScreenModel& screen() const { return screen_; }
  // What the terminal sends for `key` now.
  std::string key_bytes(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) { return screen_.key(key, mod); }
  ProgramTerminal& terminal() { return terminal_; }
  pid_t pid() const { return terminal_.pid(); }
  long long bytes() const { return bytes_; }

  // Reads until the screen passes `done` and the program is then quiet for
  // `quiet_after`; the cost is counted from the last key typed (or the start).
  // Nothing, with `error` set, when that screen does not come.
  std::optional<Cost> finish(const ScreenTest& done, std::string& error, std::string_view what) {
    if (!terminal_.read_until([&] { return done(screen_); }, screen_limit) && !done(screen_)) {
      error = std::string(what) + ": the screen did not come; the terminal shows\n" + screen_text(screen_);
      return std::nullopt;
    }
    // Quiet: nothing more within quiet_after of the last byte.
    for (;;) {
      const Clock::time_point seen = last_piece_;
      terminal_.read_until([&] { return last_piece_ != seen; }, quiet_after);
      if (last_piece_ == seen) break;
    }
    if (!done(screen_)) {
      error = std::string(what) + ": the screen changed again after it was finished; now\n" + screen_text(screen_);
      return std::nullopt;
    }
    Cost cost{seconds_between(mark_, last_piece_), bytes_ - bytes_at_mark_};
    return cost;
  }

  // Types one key and waits for its finished screen.
  std::optional<Cost> press(std::string_view key, const ScreenTest& done, std::string& error, std::string_view what) {
    bytes_at_mark_ = bytes_;
    mark_ = Clock::now();
    terminal_.type(key);
    return finish(done, error, what);
  }

  // Reads for `span` and gives what came in it (for idle figures).
  long long bytes_during(std::chrono::milliseconds span) {
    const long long before = bytes_;
    terminal_.read_until([] { return false; }, span);
    return bytes_ - before;
  }

 private:
  ScreenModel screen_{25, 80};
  long long bytes_ = 0;
  long long bytes_at_mark_ = 0;
  Clock::time_point last_piece_{};
  Clock::time_point mark_{};
  ProgramTerminal terminal_;
};

// The CPU time a process has used so far (user and system), in seconds.
inline double cpu_seconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A field of /proc/PID/status in kilobytes (VmRSS, VmHWM), 0 when it cannot be read.
inline long status_kb(pid_t pid, std::string_view key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string name;
  while (status >> name) {
    if (name.size() == key.size() + 1 && name.starts_with(key)) {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The path of a program on PATH, empty when there is none.
inline std::string on_path(const char* name) {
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

}  // namespace corvina::bench_support
