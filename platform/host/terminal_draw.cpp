// The terminal front end's drawing: page 0 of the adapter through curses, code page
// 437 as Unicode and the CGA attributes as the terminal's colours, only the cells
// that changed since the last frame.
#include "platform/host/terminal_state.h"

// The program's headers come before curses, whose macros (getch, clear, ...) would
// change their declarations.
#include "platform/bios/console.h"
#include "platform/bios/cp437.h"
#include "platform/host/descriptor.h"

#include <curses.h>
#include <unistd.h>
#include <sys/ioctl.h>

#include <algorithm>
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

// The row of the window on the terminal that holds, once the lines have moved, what
// `row` held before; -1 for a row that comes in new.
int row_before(const Moved& m, int row) {
  const int from = row + m.lines;
  return from >= m.window.top && from <= m.window.bottom ? from : -1;
}

// Whether moving the lines on the terminal leaves fewer cells to draw than drawing
// them all again, by enough to pay for the bytes that move them.
bool worth_moving(const State& s, const Video& video, const Moved& m) {
  constexpr int sequence_cost = 30;
  int gained = 0;
  for (int row = m.window.top; row <= m.window.bottom; ++row) {
    const int from = row_before(m, row);
    for (int col = m.window.left; col <= m.window.right; ++col) {
      const Cell now = video.cell(row, col);
      const bool same_in_place = s.shown[static_cast<std::size_t>(row * Video::columns + col)] == now;
      const bool same_moved = from >= 0 && s.shown[static_cast<std::size_t>(from * Video::columns + col)] == now;
      gained += static_cast<int>(same_moved) - static_cast<int>(same_in_place);
    }
  }
  return gained > sequence_cost;
}

// Moves the lines of the window on the terminal itself, and tells curses' copy of
// the terminal's screen: the lines that moved hold what they held before, the lines
// that came in hold nothing curses could match. A window narrower than the screen
// moves between left and right margins (the terminal said it has them); the
// cursor and the colours are saved around it, so curses finds them as it left them.
void move_lines(const Moved& m) {
  const ScrollRecord& w = m.window;
  const bool full_width = w.left == 0 && w.right == Video::columns - 1;
  std::string bytes = "\x1b" "7";
  bytes += "\x1b[" + std::to_string(w.top + 1) + ";" + std::to_string(w.bottom + 1) + "r";
  if (!full_width) bytes += "\x1b[" + std::to_string(w.left + 1) + ";" + std::to_string(w.right + 1) + "s";
  const int lines = m.lines > 0 ? m.lines : -m.lines;
  bytes += "\x1b[" + (lines == 1 ? std::string() : std::to_string(lines)) + (m.lines > 0 ? "S" : "T");
  if (!full_width) bytes += "\x1b[s";
  bytes += "\x1b[r\x1b" "8";
  // curses wrote out all it had at the end of the last frame.
  write_all(out_fd, bytes);

  std::vector<cchar_t> line(static_cast<std::size_t>(w.right - w.left + 1));
  std::vector<std::vector<cchar_t>> before;
  for (int row = w.top; row <= w.bottom; ++row) {
    for (int col = w.left; col <= w.right; ++col) mvwin_wch(curscr, row, col, &line[static_cast<std::size_t>(col - w.left)]);
    before.push_back(line);
  }
  cchar_t unknown{};
  const wchar_t nothing[2] = {L'\uFFFD', L'\0'};
  setcchar(&unknown, nothing, A_NORMAL, 0, nullptr);
  const auto put_moved = [&] {
    for (int row = w.top; row <= w.bottom; ++row) {
      const int from = row_before(m, row);
      if (from >= 0) {
        line = before[static_cast<std::size_t>(from - w.top)];
      } else {
        std::fill(line.begin(), line.end(), unknown);
      }
      mvwadd_wchnstr(curscr, row, w.left, line.data(), static_cast<int>(line.size()));
    }
  };
  put_moved();
  // curses keeps a hash of every line of its copy to find lines that moved; lines
  // changed behind its back would keep the hashes of what they held, and a line
  // that now looks like one of those would be taken for it. Redrawing one column of
  // the window's lines makes curses hash them again (with that column unknown, so
  // that they match no line); the column is then put back.
  if (WINDOW* column = newwin(w.bottom - w.top + 1, 1, w.top, w.left)) {
    wredrawln(column, 0, w.bottom - w.top + 1);
    delwin(column);
  }
  put_moved();
}

// Clears the terminal's screen to the screen's black, so that a window larger than
// the screen shows black around it rather than the terminal's own background.
void clear_to_screen_black(State& s, bool mono) {
  int pair = 0;
  if (!mono) {
    const CellLook black = look_of(0x00, s.model);
    if (black.bg >= 0) pair = pair_for(s, black.bg, black.bg);
  }
  const wchar_t blank[2] = {L' ', L'\0'};
  cchar_t cc{};
  setcchar(&cc, blank, A_NORMAL, 0, &pair);
  bkgrndset(&cc);
  erase();
}

// In a window too small for the screen, one line saying what it needs instead of a
// clipped screen; the whole screen comes back when the window is large enough.
void draw_size_notice(State& s) {
  bkgdset(' ' | A_NORMAL);
  erase();
  const std::string notice = "Corvina needs a window of " + std::to_string(Video::columns) + "x" +
                             std::to_string(Video::rows) + "; this one is " + std::to_string(COLS) + "x" +
                             std::to_string(LINES);
  mvaddnstr(0, 0, notice.c_str(), COLS);
  s.shown_valid = false;
  leaveok(stdscr, TRUE);
  curs_set(0);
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
  if (LINES < Video::rows || COLS < Video::columns) {
    draw_size_notice(s);
    return;
  }
  const bool mono = video.mode() == 7 || s.model == ColorModel::monochrome;
  const bool whole = !s.shown_valid || s.shown_mode != video.mode();
  if (whole) clear_to_screen_black(s, mono);
  // Lines the program scrolled move on the terminal, where it can move them; the
  // cells of their window are then all given to curses, which draws only those that
  // differ from what moved.
  std::optional<Moved> moved = whole ? std::nullopt : moved_lines(s, video);
  if (moved) {
    const bool full_width = moved->window.left == 0 && moved->window.right == Video::columns - 1;
    if ((full_width || s.margins) && !terminfo_string("csr").empty() && worth_moving(s, video, *moved)) {
      move_lines(*moved);
    } else {
      moved.reset();
    }
  }
  const auto in_moved = [&](int r, int c) {
    return moved && r >= moved->window.top && r <= moved->window.bottom && c >= moved->window.left &&
           c <= moved->window.right;
  };
  for (int r = 0; r < Video::rows; ++r) {
    for (int c = 0; c < Video::columns; ++c) {
      const Cell cell = video.cell(r, c);
      Cell& shown = s.shown[static_cast<std::size_t>(r * Video::columns + c)];
      if (!whole && shown == cell && !in_moved(r, c)) continue;
      draw_cell(s, r, c, cell, mono);
      shown = cell;
    }
  }
  if (whole) s.scrolls_drawn = video.scroll_count();
  s.shown_valid = true;
  s.shown_mode = video.mode();
  const bool cursor = video.cursor_on_screen() && video.cursor_shape() != cursor_none;
  // A hidden cursor is left wherever the drawing ends, instead of being moved to a
  // place nobody sees.
  leaveok(stdscr, cursor ? FALSE : TRUE);
  if (cursor) {
    curs_set(video.cursor_shape() == cursor_solid ? 2 : 1);
    move(video.cursor_row(), video.cursor_col());
  } else {
    curs_set(0);
  }
}

void refresh_screen() { refresh(); }

void end_curses() { endwin(); }

void redraw_whole() { clearok(curscr, TRUE); }

void ring_bell() { beep(); }

}  // namespace corvina::platform::terminal_parts
