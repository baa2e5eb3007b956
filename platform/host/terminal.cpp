#include "platform/host/terminal.h"

// The program's headers come before curses, whose macros (getch, clear, ...) would
// change their declarations.
#include "platform/cga_colors.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/runtime.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include <term.h>  // last: it defines macros named like common words
#undef columns
#undef lines

namespace corvina::platform {

namespace {

constexpr int in_fd = STDIN_FILENO;
constexpr int out_fd = STDOUT_FILENO;
constexpr int err_fd = STDERR_FILENO;

// How long the rest of an escape sequence may take before a lone Esc is the Esc key.
constexpr std::uint64_t escape_timeout_ms = 100;
// How long the terminal may take to answer the keyboard protocol query.
constexpr int query_timeout_ms = 300;
// While the program runs without waiting for keys, the screen is brought up to date
// this often when it tests for a key, so that progress shows.
constexpr std::uint64_t progress_interval_ms = 250;

constexpr std::string_view kitty_push = "\x1b[>1u";
constexpr std::string_view kitty_pop = "\x1b[<u";
constexpr std::string_view other_keys_on = "\x1b[>4;2m";
constexpr std::string_view other_keys_off = "\x1b[>4m";
constexpr std::string_view keyboard_query = "\x1b[?u\x1b[c";

std::uint64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A terminfo string without its padding ($<5>), or empty.
std::string terminfo_string(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

bool no_color_requested() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && *v != '\0';
}

// ---------------------------------------------------------------------------------
// What the signal handlers need to put the terminal back. It is the one piece of
// global state here: a handler has no other way to reach the terminal.
struct Emergency {
  volatile std::sig_atomic_t restore_modes = 0;   // put `original` back
  volatile std::sig_atomic_t restore_screen = 0;  // write `screen_bytes`
  termios original{};
  char screen_bytes[512] = {};
  std::size_t screen_length = 0;
  int wake[2] = {-1, -1};  // the handlers wake the key wait through this pipe
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t resumed = 0;
};
Emergency emergency;

void emergency_restore() {
  if (emergency.restore_screen) {
    std::size_t done = 0;
    while (done < emergency.screen_length) {
      const ssize_t n = ::write(out_fd, emergency.screen_bytes + done, emergency.screen_length - done);
      if (n <= 0 && errno != EINTR) break;
      if (n > 0) done += static_cast<std::size_t>(n);
    }
    emergency.restore_screen = 0;
  }
  if (emergency.restore_modes) {
    ::tcsetattr(in_fd, TCSANOW, &emergency.original);
    emergency.restore_modes = 0;
  }
}

void wake_up() {
  if (emergency.wake[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(emergency.wake[1], &c, 1);
  }
}

void on_fatal_signal(int sig) {
  const int saved = errno;
  emergency_restore();
  // The handler was installed with SA_RESETHAND: raised again, the signal does what
  // it would have done.
  ::raise(sig);
  errno = saved;
}

void on_resize(int) {
  const int saved = errno;
  emergency.resized = 1;
  wake_up();
  errno = saved;
}

void on_stop(int sig) {
  const int saved = errno;
  const bool screen = emergency.restore_screen != 0;
  const bool modes = emergency.restore_modes != 0;
  emergency_restore();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  struct sigaction mine {};
  ::sigaction(sig, &dfl, &mine);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(sig);  // stops here until continued
  ::sigaction(sig, &mine, nullptr);
  if (screen || modes) {
    emergency.resumed = 1;
    wake_up();
  }
  errno = saved;
}

void restore_at_exit() { emergency_restore(); }

// Every signal whose default action ends the program.
constexpr std::array fatal_signals{SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,
                                   SIGILL,  SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGSYS};

}  // namespace

// ---------------------------------------------------------------------------------

struct TerminalState {
  const Video* video = nullptr;
  ColorModel model = ColorModel::monochrome;  // what the terminal can show
  bool have_original = false;
  termios original{};

  SCREEN* screen = nullptr;
  FILE* out_file = nullptr;
  FILE* in_file = nullptr;
  bool full_screen = false;
  bool key_mode = false;   // raw input on the ordinary screen
  bool queried = false;    // the keyboard protocol query has been made
  bool kitty = false;      // the terminal speaks the kitty keyboard protocol

  // The frame on the terminal, for drawing only what changed.
  std::array<Cell, Video::columns * Video::rows> shown{};
  bool shown_valid = false;
  int shown_mode = -1;
  std::uint64_t last_present_ms = 0;

  // The screen's contents when the ordinary screen was last written to.
  std::array<std::uint8_t, Video::page_bytes> left_page{};
  int left_mode = -1;
  bool left = false;

  KeyDecoder decoder;
  std::deque<Key> early;  // keys that came while the terminal answered the query
  std::uint64_t last_byte_ms = 0;

  std::map<std::pair<int, int>, int> pairs;
  int next_pair = 1;

  std::array<struct sigaction, fatal_signals.size()> old_fatal{};
  struct sigaction old_winch {};
  struct sigaction old_tstp {};
};

namespace {

using State = TerminalState;

std::string_view keyboard_on(const State& s) { return s.kitty ? kitty_push : other_keys_on; }
std::string_view keyboard_off(const State& s) { return s.kitty ? kitty_pop : other_keys_off; }

// What puts the terminal back from full-screen mode, for the signal handlers.
void arm_screen_restore(const State& s) {
  std::string bytes(keyboard_off(s));
  bytes += terminfo_string("sgr0");
  bytes += terminfo_string("cnorm");
  bytes += terminfo_string("rmcup");
  if (s.model == ColorModel::palette) bytes += terminfo_string("oc");
  emergency.restore_screen = 0;
  emergency.screen_length = std::min(bytes.size(), sizeof emergency.screen_bytes);
  std::memcpy(emergency.screen_bytes, bytes.data(), emergency.screen_length);
  emergency.restore_screen = 1;
}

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

int pair_for(State& s, int fg, int bg) {
  const auto key = std::make_pair(fg, bg);
  if (auto it = s.pairs.find(key); it != s.pairs.end()) return it->second;
  if (s.next_pair >= COLOR_PAIRS || init_extended_pair(s.next_pair, fg, bg) != OK) return 0;
  s.pairs.emplace(key, s.next_pair);
  return s.next_pair++;
}

// A colour level 0-255 on curses' scale of 0-1000, rounded up so that the terminal's
// conversion back (level * 255 / 1000, rounded down) gives exactly the level.
int curses_level(int level) { return (level * 1000 + 254) / 255; }

void create_screen(State& s) {
  s.out_file = ::fdopen(::dup(out_fd), "w");
  s.in_file = ::fdopen(::dup(in_fd), "r");
  if (s.out_file == nullptr || s.in_file == nullptr) throw std::runtime_error("corvina: cannot open the terminal");
  s.screen = newterm(nullptr, s.out_file, s.in_file);
  if (s.screen == nullptr) throw std::runtime_error("corvina: the terminal cannot be used");
  set_term(s.screen);
  raw();
  noecho();
  nonl();
  typeahead(-1);  // a frame is always drawn whole, however fast keys come
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (s.model != ColorModel::monochrome && has_colors()) {
    start_color();
    if (s.model == ColorModel::palette) {
      for (int c = 0; c < 16; ++c) {
        const Rgb rgb = cga_rgb(c);
        init_extended_color(palette_base + c, curses_level(rgb.r), curses_level(rgb.g), curses_level(rgb.b));
      }
    }
  } else {
    s.model = ColorModel::monochrome;
  }
}

// The size of the terminal as the kernel has it; ncurses follows.
void sync_size(State& s) {
  winsize ws{};
  if (::ioctl(out_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  if (ws.ws_row != LINES || ws.ws_col != COLS) {
    resizeterm(ws.ws_row, ws.ws_col);
    s.shown_valid = false;
  }
}

void read_input(State& s, bool hang_up_on_end);

// The terminal answers the kitty query only if it speaks the protocol; every terminal
// answers the device attributes request that follows.
void query_keyboard(State& s) {
  s.queried = true;
  write_all(out_fd, keyboard_query);
  const std::uint64_t deadline = now_ms() + query_timeout_ms;
  while (!s.decoder.device_attributes_seen()) {
    const std::uint64_t now = now_ms();
    if (now >= deadline) break;
    pollfd p{in_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(deadline - now)) <= 0) continue;
    read_input(s, false);
    while (auto k = s.decoder.next()) s.early.push_back(*k);
  }
  s.kitty = s.decoder.kitty_reply_seen();
}

void draw_cell(State& s, int row, int col, Cell cell, bool mono) {
  const CellLook look = look_of(cell.attr, mono ? ColorModel::monochrome : s.model);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.blink) attrs |= A_BLINK;
  if (look.underline) attrs |= A_UNDERLINE;
  if (look.reverse) attrs |= A_REVERSE;
  int pair = look.fg >= 0 ? pair_for(s, look.fg, look.bg) : 0;
  const wchar_t text[2] = {look.invisible ? L' ' : static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
  cchar_t cc{};
  setcchar(&cc, text, attrs, 0, &pair);
  mvadd_wch(row, col, &cc);
}

// Puts the changed cells of page 0 and the cursor into curses' screen.
void draw_frame(State& s) {
  const Video& video = *s.video;
  const bool mono = video.mode() == 7 || s.model == ColorModel::monochrome;
  const bool whole = !s.shown_valid || s.shown_mode != video.mode();
  if (whole) erase();
  const int rows = std::min(Video::rows, LINES);
  const int cols = std::min(Video::columns, COLS);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const Cell cell = video.cell(r, c);
      Cell& shown = s.shown[static_cast<std::size_t>(r * Video::columns + c)];
      if (!whole && shown == cell) continue;
      draw_cell(s, r, c, cell, mono);
      shown = cell;
    }
  }
  // Cells outside a terminal too small to show them are drawn after it grows.
  s.shown_valid = rows == Video::rows && cols == Video::columns;
  s.shown_mode = video.mode();
  const bool cursor = video.cursor_on_screen() && video.cursor_shape() != cursor_none &&
                      video.cursor_row() < LINES && video.cursor_col() < COLS;
  if (cursor) {
    curs_set(video.cursor_shape() == cursor_solid ? 2 : 1);
    move(video.cursor_row(), video.cursor_col());
  } else {
    curs_set(0);
  }
}

void enter_full_screen(State& s) {
  set_key_mode(s, false);
  if (s.screen == nullptr) {
    create_screen(s);
  } else {
    sync_size(s);
  }
  s.shown_valid = false;
  draw_frame(s);
  refresh();  // the alternate screen, program modes, and the whole frame
  if (!s.queried) query_keyboard(s);
  write_all(out_fd, keyboard_on(s));
  s.full_screen = true;
  arm_screen_restore(s);
}

void leave_full_screen(State& s) {
  set_key_mode(s, false);
  if (!s.full_screen) return;
  write_all(out_fd, keyboard_off(s));  // curses has written everything it had
  endwin();
  s.full_screen = false;
  emergency.restore_screen = 0;
}

bool page_is_blank(const Video& video) {
  for (int row = 0; row < Video::rows; ++row) {
    for (int col = 0; col < Video::columns; ++col) {
      const std::uint8_t ch = video.cell(row, col).ch;
      if (ch != ' ' && ch != 0) return false;
    }
  }
  return true;
}

// Leaving full-screen mode for output or a command. When the program has just
// cleared its screen, the ordinary screen is cleared too, so that what follows starts
// at the top, as on the program's own display, instead of over earlier output.
void leave_for_output(State& s) {
  const bool was_full_screen = s.full_screen;
  leave_full_screen(s);
  if (was_full_screen && s.video != nullptr && page_is_blank(*s.video)) {
    write_all(out_fd, terminfo_string("clear"));
  }
}

// The ordinary screen now holds what the program wrote; the screen is shown again
// only after the program changes it.
void remember_page(State& s) {
  if (s.video == nullptr) return;
  const auto page = s.video->page(0);
  std::copy(page.begin(), page.end(), s.left_page.begin());
  s.left_mode = s.video->mode();
  s.left = true;
}

bool page_changed(const State& s) {
  if (!s.left || s.video == nullptr) return true;
  const auto page = s.video->page(0);
  return s.left_mode != s.video->mode() || !std::equal(page.begin(), page.end(), s.left_page.begin());
}

[[noreturn]] void hang_up() {
  // The terminal has gone: end as the hang-up signal ends the program, or, where
  // that signal is ignored, through the program's own exit.
  ::raise(SIGHUP);
  throw ProgramExit{1};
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

// Bytes already delivered, read without waiting.
void read_available(State& s) {
  for (int i = 0; i < 64; ++i) {
    pollfd p{in_fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return;
    read_input(s, true);
  }
}

void drain_wake_pipe() {
  char buffer[64];
  while (::read(emergency.wake[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

// ---------------------------------------------------------------------------------

bool Terminal::check_start() {
  if (!::isatty(in_fd) || !::isatty(out_fd)) {
    std::fputs("corvina: standard input and output must be a terminal\n", stderr);
    return false;
  }
  int err = 0;
  if (setupterm(nullptr, out_fd, &err) != OK) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "corvina: the terminal type \"%s\" is not known\n", term ? term : "");
    return false;
  }
  int cols = 0;
  int rows = 0;
  winsize ws{};
  if (::ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  } else {
    cols = tigetnum("cols");
    rows = tigetnum("lines");
  }
  del_curterm(cur_term);
  if (cols < min_columns || rows < min_rows) {
    std::fprintf(stderr,
                 "corvina: the terminal has %d columns and %d rows; it needs at least %d columns and %d rows\n",
                 cols, rows, min_columns, min_rows);
    return false;
  }
  return true;
}

Terminal::Terminal() : state_(std::make_unique<TerminalState>()) {
  TerminalState& s = *state_;
  // The terminal shows UTF-8; curses must know that before it starts.
  if (std::setlocale(LC_CTYPE, "") == nullptr || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  s.have_original = ::tcgetattr(in_fd, &s.original) == 0;
  int err = 0;
  if (setupterm(nullptr, out_fd, &err) == OK) {
    const int colors = tigetnum("colors");
    const bool redefinable = tigetflag("ccc") > 0;
    const bool direct_rgb = tigetflag("RGB") > 0 || tigetnum("RGB") > 0;
    s.model = choose_color_model(no_color_requested(), colors, redefinable, direct_rgb);
    del_curterm(cur_term);
  }

  if (::pipe2(emergency.wake, O_CLOEXEC | O_NONBLOCK) != 0) emergency.wake[0] = emergency.wake[1] = -1;
  emergency.original = s.original;
  emergency.restore_modes = s.have_original ? 1 : 0;

  // Installed before curses starts, which then leaves these signals to us.
  struct sigaction fatal {};
  fatal.sa_handler = on_fatal_signal;
  fatal.sa_flags = SA_RESETHAND;
  sigemptyset(&fatal.sa_mask);
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
    ::sigaction(fatal_signals[i], nullptr, &s.old_fatal[i]);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (s.old_fatal[i].sa_handler != SIG_IGN) ::sigaction(fatal_signals[i], &fatal, nullptr);
  }
  struct sigaction winch {};
  winch.sa_handler = on_resize;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  ::sigaction(SIGWINCH, &winch, &s.old_winch);
  struct sigaction tstp {};
  tstp.sa_handler = on_stop;
  tstp.sa_flags = SA_RESTART;
  sigemptyset(&tstp.sa_mask);
  ::sigaction(SIGTSTP, &tstp, &s.old_tstp);
  static const bool exit_hook = std::atexit(restore_at_exit) == 0;
  (void)exit_hook;
}

Terminal::~Terminal() {
  TerminalState& s = *state_;
  // Once the program's own output stands on the ordinary screen, the user's earlier
  // text is gone from it; a program that clears its screen as it ends then leaves
  // a cleared one. Otherwise the user's screen comes back as it was.
  if (s.left) {
    leave_for_output(s);
  } else {
    leave_full_screen(s);
  }
  if (s.screen != nullptr) {
    delscreen(s.screen);
    std::fclose(s.out_file);
    std::fclose(s.in_file);
  }
  if (s.have_original) ::tcsetattr(in_fd, TCSANOW, &s.original);
  emergency.restore_modes = 0;
  emergency.restore_screen = 0;
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) ::sigaction(fatal_signals[i], &s.old_fatal[i], nullptr);
  ::sigaction(SIGWINCH, &s.old_winch, nullptr);
  ::sigaction(SIGTSTP, &s.old_tstp, nullptr);
  for (int& fd : emergency.wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void Terminal::attach(const Video& video) { state_->video = &video; }

bool Terminal::monochrome() const { return state_->model == ColorModel::monochrome; }

namespace {

// What the signal handlers left to do: a new size, or a return from a stop.
void handle_wake(State& s) {
  drain_wake_pipe();
  if (emergency.resumed) {
    emergency.resumed = 0;
    if (s.full_screen) {
      endwin();  // the handler already put the terminal back; now curses knows it too
      s.full_screen = false;
      enter_full_screen(s);
    } else if (s.key_mode) {
      s.key_mode = false;
      set_key_mode(s, true);
    }
  }
  if (emergency.resized) {
    emergency.resized = 0;
    if (s.full_screen) {
      sync_size(s);
      clearok(curscr, TRUE);
      s.shown_valid = false;
      draw_frame(s);
      refresh();
      s.last_present_ms = now_ms();
    }
  }
}

}  // namespace

void Terminal::present() {
  TerminalState& s = *state_;
  if (s.video == nullptr) throw std::logic_error("Terminal::present: no video attached");
  if (emergency.resized || emergency.resumed) handle_wake(s);
  if (!s.full_screen) {
    enter_full_screen(s);
  } else {
    draw_frame(s);
    refresh();
  }
  s.last_present_ms = now_ms();
}

void Terminal::collect_waiting(std::deque<Key>& queue) {
  TerminalState& s = *state_;
  if (emergency.resized || emergency.resumed) handle_wake(s);
  if (s.full_screen && s.video != nullptr && now_ms() - s.last_present_ms >= progress_interval_ms) present();
  while (!s.early.empty()) {
    queue.push_back(s.early.front());
    s.early.pop_front();
  }
  // Without full-screen mode or key mode the terminal is cooked and holds its
  // input until a line is complete: nothing is waiting yet.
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
  struct EndKeyMode {
    State& s;
    ~EndKeyMode() { set_key_mode(s, false); }
  } end_key_mode{s};
  for (;;) {
    if (!s.early.empty()) {
      const Key k = s.early.front();
      s.early.pop_front();
      return k;
    }
    if (auto k = s.decoder.next()) return *k;
    int timeout = -1;
    if (s.decoder.pending()) {
      const std::uint64_t waited = now_ms() - s.last_byte_ms;
      if (waited >= escape_timeout_ms) {
        if (auto k = s.decoder.next(true)) return *k;
        continue;
      }
      timeout = static_cast<int>(escape_timeout_ms - waited);
    }
    pollfd p[2] = {{in_fd, POLLIN, 0}, {emergency.wake[0], POLLIN, 0}};
    const int ready = ::poll(p, emergency.wake[0] >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) hang_up();
    if (ready <= 0) continue;
    if (p[1].revents & POLLIN) handle_wake(s);
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) read_input(s, true);
  }
}

namespace {

// Standard output and error on the ordinary screen, the upper half of code page
// 437 shown as the screen shows it.
void write_text(State& s, int fd, std::string_view text) {
  leave_for_output(s);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto ch = static_cast<unsigned char>(c);
    if (ch < 0x80) {
      out += c;
    } else {
      append_utf8(out, cp437_to_unicode(ch));
    }
  }
  write_all(fd, out);
  remember_page(s);
}

}  // namespace

void Terminal::write_out(std::string_view text) { write_text(*state_, out_fd, text); }

void Terminal::write_err(std::string_view text) { write_text(*state_, err_fd, text); }

void Terminal::begin_child() {
  TerminalState& s = *state_;
  leave_for_output(s);
  if (s.have_original) ::tcsetattr(in_fd, TCSANOW, &s.original);
  s.decoder.clear();
  s.early.clear();
  remember_page(s);
}

void Terminal::end_child() {
  TerminalState& s = *state_;
  // A command may leave the terminal in any state; the user's own comes back.
  if (s.have_original) ::tcsetattr(in_fd, TCSANOW, &s.original);
  s.decoder.clear();
  remember_page(s);
}

void Terminal::sound(int /*hertz*/) {
  TerminalState& s = *state_;
  if (s.full_screen) {
    beep();
  } else {
    write_all(out_fd, "\a");
  }
}

}  // namespace corvina::platform
