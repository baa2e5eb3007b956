// The terminal front end's drawing: page 0 of the adapter as a grid of cells (code
// page 437 as Unicode, the CGA attributes as the terminal's colours) that the
// screen encoder (platform/host/screen_encoder.h) brings onto the terminal. curses
// sets the terminal up (its modes, the alternate screen, the colours it may
// redefine); it draws nothing.
#include "platform/host/terminal_state.h"

// The program's headers come before curses, whose macros (getch, clear, ...) would
// change their declarations.
#include "platform/bios/console.h"
#include "platform/bios/cp437.h"
#include "platform/host/descriptor.h"

#include <curses.h>
#include <termios.h>
#include <unistd.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <term.h>  // last: it defines macros named like common words
#undef columns
#undef lines

namespace corvina::platform::terminal_parts {

namespace {

using State = TerminalState;

// A colour level 0-255 on curses' scale of 0-1000, rounded up so that the terminal's
// conversion back (level * 255 / 1000, rounded down) gives exactly the level.
int curses_level(int level) { return (level * 1000 + 254) / 255; }

// A window the program scrolled since the last frame, and by how many lines in all
// (up positive, down negative).
struct Moved {
  ScrollRecord window;
  int lines = 0;
};

// The scrolls since the frame on the terminal, when they moved one window by fewer
// lines than it has; nothing when there were none, when they moved different windows
// or cleared one, or when too many came to be known.
std::optional<Moved> moved_lines(State& s, const Video& video) {
  const std::uint64_t first = s.scrolls_drawn;
  const std::uint64_t count = video.scroll_count();
  s.scrolls_drawn = count;
  if (first == count || count - first > Video::kept_scrolls) return std::nullopt;
  Moved moved{video.scroll_record(first), 0};
  for (std::uint64_t n = first; n < count; ++n) {
    const ScrollRecord r = video.scroll_record(n);
    const int height = r.bottom - r.top + 1;
    if (r.top != moved.window.top || r.bottom != moved.window.bottom || r.left != moved.window.left ||
        r.right != moved.window.right || r.lines >= height) {
      return std::nullopt;
    }
    moved.lines += r.up ? r.lines : -r.lines;
  }
  const int height = moved.window.bottom - moved.window.top + 1;
  if (moved.lines == 0 || moved.lines >= height || -moved.lines >= height) return std::nullopt;
  return moved;
}

// The notice shown in a window too small for the screen, instead of a clipped
// screen; the whole screen comes back when the window is large enough.
std::string size_notice(int columns, int rows) {
  return "Corvina needs a window of " + std::to_string(Video::columns) + "x" + std::to_string(Video::rows) +
         "; this one is " + std::to_string(columns) + "x" + std::to_string(rows);
}

// Whether terminfo's capability `name` is exactly `form`, the ECMA-48 one the
// encoder writes.
bool capability_is(const char* name, std::string_view form) { return terminfo_string(name) == form; }

// What the encoder may use on this terminal: terminfo's capabilities, and what the
// tty's output flags make of carriage returns and line feeds.
TerminalCaps terminal_caps(const State& s) {
  TerminalCaps caps;
  caps.back_space = capability_is("cub1", "\b");
  caps.relative_moves = capability_is("cuf", "\x1b[%p1%dC") && capability_is("cub", "\x1b[%p1%dD") &&
                        capability_is("cud", "\x1b[%p1%dB") && capability_is("cuu", "\x1b[%p1%dA");
  caps.absolute_column = capability_is("hpa", "\x1b[%i%p1%dG");
  caps.absolute_row = capability_is("vpa", "\x1b[%i%p1%dd");
  caps.erase_line = capability_is("el", "\x1b[K");
  caps.erase_uses_background = tigetflag("bce") > 0;
  caps.scroll_region = capability_is("csr", "\x1b[%i%p1%d;%p2%dr") && capability_is("indn", "\x1b[%p1%dS") &&
                       capability_is("rin", "\x1b[%p1%dT");
  caps.margins = s.margins;
  caps.pending_wrap = tigetflag("xenl") > 0 || tigetflag("am") <= 0;
  caps.direct_colors = s.model == ColorModel::direct;
  caps.hide_cursor = terminfo_string("civis");
  caps.show_cursor = terminfo_string("cnorm");
  caps.strong_cursor = terminfo_string("cvvis");
  if (caps.strong_cursor.empty()) caps.strong_cursor = caps.show_cursor;
  const bool line_feed_moves_down = capability_is("cud1", "\n");
  termios t{};
  if (::tcgetattr(out_fd, &t) != 0) {
    caps.plain_return = false;
  } else if ((t.c_oflag & OPOST) == 0) {
    caps.line_feed = line_feed_moves_down ? LineFeed::down : LineFeed::unusable;
  } else {
    caps.plain_return = (t.c_oflag & (OCRNL | ONOCR)) == 0;
    if (line_feed_moves_down && (t.c_oflag & ONLRET) == 0) {
      caps.line_feed = (t.c_oflag & ONLCR) != 0 ? LineFeed::down_return : LineFeed::down;
    }
  }
  return caps;
}

// A stream on a copy of `fd`, which the stream then owns; null, with no copy left
// open, when it cannot be made.
FILE* stream_on_copy(int fd, const char* mode) {
  host_io::OwnedFd copy(::dup(fd));
  FILE* stream = copy.valid() ? ::fdopen(copy.get(), mode) : nullptr;
  if (stream != nullptr) copy.release();
  return stream;
}

void close_streams(State& s) {
  if (s.out_file != nullptr) std::fclose(s.out_file);
  if (s.in_file != nullptr) std::fclose(s.in_file);
  s.out_file = s.in_file = nullptr;
}

// The encoder told of the terminal's size and what it offers, when it changed or is
// not known yet.
void fit_encoder(State& s, int rows, int columns) {
  if (!s.caps_known || s.encoder.rows() != rows || s.encoder.columns() != columns) {
    s.encoder.reset(terminal_caps(s), rows, columns);
    s.caps_known = true;
  }
}

// The notice of a window too small, from the top left corner.
void put_size_notice(std::vector<ScreenCell>& grid, int columns, int rows) {
  const std::string notice = size_notice(columns, rows);
  for (std::size_t c = 0; c < notice.size() && c < grid.size() && c < static_cast<std::size_t>(columns); ++c) {
    grid[c].ch = static_cast<unsigned char>(notice[c]);
  }
}

// The colours the page is shown in: the monochrome adapter's in mode 7.
ColorModel shown_model(const State& s, const Video& video) {
  const bool mono = video.mode() == 7 || s.model == ColorModel::monochrome;
  return mono ? ColorModel::monochrome : s.model;
}

// The lines the terminal may move instead of drawing them again; none where what it
// shows is not the page of the last frame (the encoder then draws it whole).
std::optional<MovedLines> lines_moved_since_shown(State& s, const Video& video) {
  if (!s.shown_valid || s.shown_mode != video.mode()) {
    s.encoder.forget();
    s.scrolls_drawn = video.scroll_count();
    return std::nullopt;
  }
  const auto m = moved_lines(s, video);
  if (!m) return std::nullopt;
  return MovedLines{m->window.top, m->window.left, m->window.bottom, m->window.right, m->lines};
}

// Page 0 in the top left corner of the grid, the screen's black around it where the
// window is larger.
void put_page(const Video& video, ColorModel model, int columns, std::vector<ScreenCell>& grid) {
  // The look of every attribute worked out once for the page, not once for each cell.
  std::array<CellLook, 256> looks;
  for (std::size_t attr = 0; attr < looks.size(); ++attr) looks[attr] = look_of(static_cast<std::uint8_t>(attr), model);
  ScreenCell black;
  black.look.bg = looks[0x00].bg;
  std::fill(grid.begin(), grid.end(), black);
  for (int r = 0; r < Video::rows; ++r) {
    for (int c = 0; c < Video::columns; ++c) {
      const Cell cell = video.cell(r, c);
      ScreenCell& shown = grid[static_cast<std::size_t>(r * columns + c)];
      shown.look = looks[cell.attr];
      shown.ch = shown.look.invisible ? U' ' : cp437_to_unicode(cell.ch);
      shown.look.invisible = false;
    }
  }
}

// The page's cursor, hidden where it is off the screen or has no shape.
CursorWish cursor_wish(const Video& video) {
  CursorWish cursor;
  if (video.cursor_on_screen() && video.cursor_shape() != cursor_none) {
    cursor.row = video.cursor_row();
    cursor.col = video.cursor_col();
    cursor.look = video.cursor_shape() == cursor_solid ? CursorLook::strong : CursorLook::normal;
  }
  return cursor;
}

}  // namespace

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

void create_screen(State& s) {
  s.out_file = stream_on_copy(out_fd, "w");
  s.in_file = stream_on_copy(in_fd, "r");
  if (s.out_file == nullptr || s.in_file == nullptr) {
    close_streams(s);
    throw std::runtime_error("cannot open the terminal");
  }
  // A stream on a terminal is line-buffered, and curses ends many rows with a line
  // feed: fully buffered, a frame goes out in one write when curses flushes it.
  std::setvbuf(s.out_file, nullptr, _IOFBF, 1 << 16);
  s.curses = newterm(nullptr, s.out_file, s.in_file);
  if (s.curses == nullptr) {
    close_streams(s);
    throw std::runtime_error("the terminal cannot be used");
  }
  set_term(s.curses);
  raw();
  noecho();
  nonl();
  typeahead(-1);  // a frame is always drawn whole, however fast keys come
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (s.model != ColorModel::monochrome && has_colors()) {
    start_color();
    use_default_colors();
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

void delete_screen(State& s) {
  if (s.curses == nullptr) return;
  delscreen(s.curses);
  close_streams(s);
  s.curses = nullptr;
}

void sync_size(State& s) {
  winsize ws{};
  if (::ioctl(out_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  if (ws.ws_row != LINES || ws.ws_col != COLS) {
    resizeterm(ws.ws_row, ws.ws_col);
    s.shown_valid = false;
  }
}

void draw_frame(State& s) {
  const Video& video = *s.video;
  const int rows = LINES;
  const int columns = COLS;
  fit_encoder(s, rows, columns);
  std::vector<ScreenCell>& grid = s.grid;
  grid.assign(static_cast<std::size_t>(rows * columns), ScreenCell{});
  CursorWish cursor;
  std::optional<MovedLines> moved;
  if (rows < Video::rows || columns < Video::columns) {
    put_size_notice(grid, columns, rows);
    s.shown_valid = false;
  } else {
    moved = lines_moved_since_shown(s, video);
    put_page(video, shown_model(s, video), columns, grid);
    s.shown_valid = true;
    s.shown_mode = video.mode();
    cursor = cursor_wish(video);
  }
  s.pending += s.encoder.frame(grid, cursor, moved);
}

void update_caps(State& s) {
  if (s.caps_known) s.encoder.set_caps(terminal_caps(s));
}

void refresh_screen(State& s) {
  write_all(out_fd, s.pending);
  s.pending.clear();
}

void enter_curses() {
  // curses takes up its modes, the alternate screen and the colours it redefines;
  // its own screen stays empty, so that it writes a clear screen at most.
  move(0, 0);
  refresh();
}

void end_curses(State& s) {
  // The terminal plain again, the cursor where curses last put it (the top left).
  write_all(out_fd, s.encoder.release());
  s.caps_known = false;
  endwin();
}

void redraw_whole(State& s) { s.encoder.forget(); }

void ring_bell() { beep(); }

}  // namespace corvina::platform::terminal_parts
