// The terminal front end's drawing: page 0 of the adapter through curses, code page
// 437 as Unicode and the CGA attributes as the terminal's colours, only the cells
// that changed since the last frame.
#include "platform/host/terminal_state.h"

// The program's headers come before curses, whose macros (getch, clear, ...) would
// change their declarations.
#include "platform/console.h"
#include "platform/cp437.h"

#include <curses.h>
#include <unistd.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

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
  s.out_file = ::fdopen(::dup(out_fd), "w");
  s.in_file = ::fdopen(::dup(in_fd), "r");
  if (s.out_file == nullptr || s.in_file == nullptr) throw std::runtime_error("cannot open the terminal");
  s.curses = newterm(nullptr, s.out_file, s.in_file);
  if (s.curses == nullptr) throw std::runtime_error("the terminal cannot be used");
  set_term(s.curses);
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

void delete_screen(State& s) {
  if (s.curses == nullptr) return;
  delscreen(s.curses);
  std::fclose(s.out_file);
  std::fclose(s.in_file);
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

void refresh_screen() { refresh(); }

void end_curses() { endwin(); }

void redraw_whole() { clearok(curscr, TRUE); }

void ring_bell() { beep(); }

}  // namespace corvina::platform::terminal_parts
