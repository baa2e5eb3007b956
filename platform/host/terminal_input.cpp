// The terminal front end's input: raw mode, the bytes of the terminal through the
// key decoder, the keyboard protocol query, and the key waits.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>

#include "platform/host/terminal.h"
#include "platform/host/terminal_signals.h"
#include "platform/host/terminal_state.h"
#include "platform/runtime/runtime.h"

namespace corvina::platform {

namespace terminal_parts {

namespace {

using State = TerminalState;

// How long the rest of an escape sequence may take before a lone Esc is the Esc key.
constexpr std::uint64_t escape_timeout_ms = 100;
// How long the terminal may take to answer the keyboard protocol query.
constexpr int query_timeout_ms = 300;
// While the program runs without waiting for keys, the screen is brought up to date
// this often when it tests for a key, so that progress shows.
constexpr std::uint64_t progress_interval_ms = 250;

// The kitty protocol, the left and right margin mode, and the device attributes that
// every terminal answers.
constexpr std::string_view terminal_query = "\x1b[?u\x1b[?69$p\x1b[c";

[[noreturn]] void hang_up() {
  // The terminal has gone: end as the hang-up signal ends the program, or, where
  // that signal is ignored, through the program's own exit.
  ::raise(SIGHUP);
  throw ProgramExit{1};
}

// Bytes already delivered, read without waiting.
void read_available(State& s) {
  for (int i = 0; i < 64; ++i) {
    pollfd p{in_fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return;
    read_input(s, true);
  }
}

// A key already read: one kept while the terminal's answer was awaited, or one the
// decoder holds whole.
std::optional<Key> key_already_read(State& s) {
  if (!s.early.empty()) {
    const Key k = s.early.front();
    s.early.pop_front();
    return k;
  }
  return s.decoder.next();
}

// How long the bytes of a partial escape sequence may wait for the rest: -1 when none
// is partial, 0 when its time is up and a lone Esc is the Esc key.
int escape_time_left(const State& s) {
  if (!s.decoder.pending()) return -1;
  const std::uint64_t waited = now_ms() - s.last_byte_ms;
  if (waited >= escape_timeout_ms) return 0;
  return static_cast<int>(escape_timeout_ms - waited);
}

// Waits up to timeout_ms (-1: for ever) for input or a signal's wake-up, then takes
// in what came.
void wait_for_input(State& s, int timeout_ms) {
  const int wake = host_signals::wake_fd();
  pollfd p[2] = {{in_fd, POLLIN, 0}, {wake, POLLIN, 0}};
  const int ready = ::poll(p, wake >= 0 ? 2 : 1, timeout_ms);
  if (ready < 0 && errno != EINTR) hang_up();
  if (ready <= 0) return;
  if (p[1].revents & POLLIN) handle_wake(s);
  if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) read_input(s, true);
}

}  // namespace

void set_key_mode(State& s, bool on) {
  if (s.key_mode == on || !s.have_original) return;
  if (on) {
    termios raw = s.original;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(in_fd, TCSANOW, &raw);
  } else {
    ::tcsetattr(in_fd, TCSANOW, &s.original);
  }
  s.key_mode = on;
}

void reapply_key_mode(State& s) {
  s.key_mode = false;
  set_key_mode(s, true);
}

void read_input(State& s, bool hang_up_on_end) {
  char buffer[4096];
  const ssize_t n = ::read(in_fd, buffer, sizeof buffer);
  if (n > 0) {
    s.decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    s.last_byte_ms = now_ms();
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (hang_up_on_end) hang_up();
}

// The terminal answers the kitty query only if it speaks the protocol, and the margin
// mode request only if it knows the mode; every terminal answers the device
// attributes request that follows.
void ask_terminal(State& s) {
  s.queried = true;
  write_all(out_fd, terminal_query);
  s.answer_due = true;
  s.answer_deadline_ms = now_ms() + query_timeout_ms;
}

void await_answer(State& s) {
  if (!s.answer_due) return;
  s.answer_due = false;
  const std::uint64_t deadline = s.answer_deadline_ms;
  while (!s.decoder.device_attributes_seen()) {
    const std::uint64_t now = now_ms();
    if (now >= deadline) break;
    pollfd p{in_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(deadline - now)) <= 0) continue;
    read_input(s, false);
    while (auto k = s.decoder.next()) s.early.push_back(*k);
  }
  s.kitty = s.decoder.kitty_reply_seen();
  s.margins = s.decoder.margins_reply_seen();
}

}  // namespace terminal_parts

using namespace terminal_parts;

void Terminal::collect_waiting(std::deque<Key>& queue) {
  TerminalState& s = *state_;
  if (host_signals::wake_pending()) handle_wake(s);
  if (s.full_screen && s.video != nullptr && now_ms() - s.last_present_ms >= progress_interval_ms) present();
  while (!s.early.empty()) {
    queue.push_back(s.early.front());
    s.early.pop_front();
  }
  // Without full-screen mode or key mode (a command has the terminal) nothing of the
  // input is the program's.
  if (s.full_screen || s.key_mode) read_available(s);
  while (auto k = s.decoder.next()) queue.push_back(*k);
  if (s.decoder.pending() && now_ms() - s.last_byte_ms >= escape_timeout_ms) {
    while (auto k = s.decoder.next(true)) queue.push_back(*k);
  }
}

Key Terminal::wait_key() {
  TerminalState& s = *state_;
  if (s.full_screen || page_changed(s)) {
    present();
  } else {
    set_key_mode(s, true);
  }
  for (;;) {
    if (auto k = key_already_read(s)) return *k;
    const int timeout = escape_time_left(s);
    if (timeout == 0) {
      if (auto k = s.decoder.next(true)) return *k;
      continue;
    }
    wait_for_input(s, timeout);
  }
}

}  // namespace corvina::platform
