// The terminal front end: its start and end, full-screen mode and the ordinary
// screen, standard output and error, the hand-over to commands, the bell.
#include "platform/host/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/bios/cp437.h"
#include "platform/host/descriptor.h"
#include "platform/host/terminal_signals.h"
#include "platform/host/terminal_state.h"

#include <curses.h>
#include <term.h>  // last: it defines macros named like common words
#undef columns
#undef lines

namespace corvina::platform {

namespace terminal_parts {

namespace {

using State = TerminalState;

constexpr std::string_view kitty_push = "\x1b[>1u";
constexpr std::string_view kitty_pop = "\x1b[<u";
constexpr std::string_view other_keys_on = "\x1b[>4;2m";
constexpr std::string_view other_keys_off = "\x1b[>4m";
constexpr std::string_view bracketed_paste_on = "\x1b[?2004h";
constexpr std::string_view bracketed_paste_off = "\x1b[?2004l";
constexpr std::string_view margins_on = "\x1b[?69h";
constexpr std::string_view margins_off = "\x1b[?69l";

bool no_color_requested() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && *v != '\0';
}

// The key modes, bracketed paste, and the left and right margin mode (so that a
// window narrower than the screen can scroll) where the terminal has it.
std::string keyboard_on(const State& s) {
  return std::string(s.kitty ? kitty_push : other_keys_on) + std::string(bracketed_paste_on) +
         std::string(s.margins ? margins_on : "");
}
std::string keyboard_off(const State& s) {
  return std::string(s.kitty ? kitty_pop : other_keys_off) + std::string(bracketed_paste_off) +
         std::string(s.margins ? margins_off : "");
}

// What puts the terminal back from full-screen mode, for the signal handlers.
void arm_screen_restore(const State& s) {
  std::string bytes = keyboard_off(s);
  if (!terminfo_string("csr").empty()) bytes += "\x1b[r";  // the frame may have left a scrolling region
  bytes += terminfo_string("sgr0");
  bytes += terminfo_string("cnorm");
  bytes += terminfo_string("rmcup");
  if (s.model == ColorModel::palette) bytes += terminfo_string("oc");
  host_signals::arm_screen_restore(bytes);
}

// Back on the ordinary screen, input stays raw: keys typed meanwhile are neither
// echoed nor held back from the next discard.
void leave_full_screen(State& s) {
  if (!s.full_screen) return;
  write_all(out_fd, keyboard_off(s));
  end_curses(s);
  s.full_screen = false;
  host_signals::disarm_screen_restore();
  reapply_key_mode(s);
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

std::uint64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

void write_all(int fd, std::string_view bytes) {
  // A terminal that takes no more bytes has nobody to be told so.
  (void)host_io::write_fully(fd, bytes);
}

void enter_full_screen(State& s) {
  if (s.curses == nullptr) {
    create_screen(s);
    // curses writes its modes at its first refresh and leaves them at endwin; every
    // later entry is the same refresh after an endwin.
    enter_curses();
    end_curses(s);
  }
  sync_size(s);
  enter_curses();  // the alternate screen, the program's modes
  // The terminal answers while the frame is made and written, not after it.
  if (!s.queried) ask_terminal(s);
  s.shown_valid = false;
  draw_frame(s);
  refresh_screen(s);  // the whole frame
  await_answer(s);
  write_all(out_fd, keyboard_on(s));
  update_caps(s);  // the margin mode, now on where the terminal has it
  s.full_screen = true;
  arm_screen_restore(s);
}

bool page_changed(const State& s) {
  if (!s.left || s.video == nullptr) return true;
  const auto page = s.video->page(0);
  return s.left_mode != s.video->mode() || !std::equal(page.begin(), page.end(), s.left_page.begin());
}

void handle_wake(State& s) {
  host_signals::drain_wake();
  if (host_signals::take_resumed()) {
    if (s.full_screen) {
      end_curses(s);  // the terminal may be anywhere now; curses starts from its own modes
      s.full_screen = false;
      enter_full_screen(s);
    } else {
      reapply_key_mode(s);
    }
  }
  if (host_signals::take_resized() && s.full_screen) {
    sync_size(s);
    redraw_whole(s);
    s.shown_valid = false;
    draw_frame(s);
    refresh_screen(s);
    s.last_present_ms = now_ms();
  }
}

}  // namespace terminal_parts

using namespace terminal_parts;

namespace {

// How the user gets a window of 80x25 where the program was started.
std::string how_to_grow() {
  std::string how = "make the window larger";
  const char* tmux = std::getenv("TMUX");
  const char* term = std::getenv("TERM");
  if (tmux != nullptr && *tmux != '\0') {
    how += ", or, where tmux's status line takes a row, `tmux set status off`";
  } else if (term != nullptr && std::string_view(term).starts_with("xterm")) {
    how += ", or in xterm type `resize -s 25 80`";
  }
  return how;
}

}  // namespace

bool Terminal::check_start() {
  if (!::isatty(in_fd) || !::isatty(out_fd)) {
    std::fputs("corvina: standard input and output must be a terminal\n", stderr);
    return false;
  }
  int err = 0;
  const char* term = std::getenv("TERM");
  if (setupterm(nullptr, out_fd, &err) != OK) {
    std::fprintf(stderr, "corvina: the terminal type \"%s\" is not known\n", term ? term : "");
    return false;
  }
  // A full screen needs cursor addressing: a printing terminal, a generic type (dumb,
  // unknown) or one without the capability cannot show it.
  if (terminfo_string("cup").empty() || tigetflag("hc") > 0 || tigetflag("gn") > 0) {
    del_curterm(cur_term);
    std::fprintf(stderr, "corvina: the terminal type \"%s\" cannot place the cursor, which a full screen needs\n",
                 term ? term : "");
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
                 "corvina: the terminal has %d columns and %d rows; it needs at least %d columns and %d rows: %s\n",
                 cols, rows, min_columns, min_rows, how_to_grow().c_str());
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
  // Installed before curses starts, which then leaves these signals to us.
  host_signals::install(s.have_original ? &s.original : nullptr);
  // Raw from the start: a key typed while the program starts is not echoed over its
  // screen, and the first question discards it like any key typed ahead. curses
  // takes this mode as the one to come back to.
  set_key_mode(s, true);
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
  delete_screen(s);
  if (s.have_original) ::tcsetattr(in_fd, TCSANOW, &s.original);
  host_signals::uninstall();
}

void Terminal::attach(const Video& video) { state_->video = &video; }

bool Terminal::monochrome() const { return state_->model == ColorModel::monochrome; }

void Terminal::present() {
  TerminalState& s = *state_;
  if (s.video == nullptr) throw std::logic_error("Terminal::present: no video attached");
  if (host_signals::wake_pending()) handle_wake(s);
  if (!s.full_screen) {
    enter_full_screen(s);
  } else {
    draw_frame(s);
    refresh_screen(s);
  }
  s.last_present_ms = now_ms();
}

void Terminal::write_out(std::string_view text) { write_text(*state_, out_fd, text); }

void Terminal::write_err(std::string_view text) { write_text(*state_, err_fd, text); }

void Terminal::begin_child() {
  TerminalState& s = *state_;
  leave_for_output(s);
  set_key_mode(s, false);
  s.decoder.clear();
  s.early.clear();
  remember_page(s);
}

void Terminal::end_child() {
  TerminalState& s = *state_;
  // A command may leave the terminal in any state; the program's own comes back.
  reapply_key_mode(s);
  s.decoder.clear();
  remember_page(s);
}

void Terminal::show_screen() {
  TerminalState& s = *state_;
  if (s.video != nullptr && (s.full_screen || page_changed(s))) present();
}

void Terminal::sound(int /*hertz*/) {
  TerminalState& s = *state_;
  if (s.full_screen) {
    ring_bell();
  } else {
    write_all(out_fd, "\a");
  }
}

}  // namespace corvina::platform
