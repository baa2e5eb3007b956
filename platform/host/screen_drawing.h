#pragma once
// The screen encoder's working part: one way of drawing a frame, tried on a copy of
// what is known of the terminal. Its pieces live by purpose: the attributes in
// screen_pen.cpp, the cursor's moves and what they cost in screen_moves.cpp, the runs
// of changed cells in screen_runs.cpp, whole screens and scrolls in screen_encoder.cpp.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/host/screen_encoder.h"

namespace corvina::platform {

namespace screen_bytes {

// A cell whose contents are not known: the column a wide character covered.
constexpr char32_t unknown_char = 0xFFFFFFFF;

// A space without underline or reverse: only its background shows.
inline bool plain_blank(const ScreenCell& c) { return c.ch == U' ' && !c.look.underline && !c.look.reverse; }

inline bool same_pen(const CellLook& a, const CellLook& b) {
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink && a.underline == b.underline &&
         a.reverse == b.reverse;
}

inline bool same_on_screen(const ScreenCell& a, const ScreenCell& b) {
  if (a.ch == unknown_char || b.ch == unknown_char) return false;
  if (plain_blank(a) && plain_blank(b)) return a.look.bg == b.look.bg;
  return a.ch == b.ch && same_pen(a.look, b.look);
}

// The bytes append_utf8 writes for `ch`.
inline std::size_t utf8_length(char32_t ch) { return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4; }

inline void add_number(std::string& out, int n) { out += std::to_string(n); }

// CSI n <final>, with n left out where it is 1 (the default of every sequence used so).
inline void add_counted(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) add_number(out, n);
  out += final;
}

// The bytes of a number written in decimal, and of CSI n <final> as add_counted writes it.
inline int digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }
inline int counted_cost(int n) { return n == 1 ? 3 : 3 + digits(n); }

}  // namespace screen_bytes

struct ScreenEncoder::Drawing {
  const ScreenEncoder* enc;
  std::vector<ScreenCell> cells;
  State st;
  std::string out;

  const TerminalCaps& caps() const { return enc->caps_; }
  int rows() const { return enc->rows_; }
  int columns() const { return enc->columns_; }
  ScreenCell& at(int r, int c) { return cells[static_cast<std::size_t>(r * columns() + c)]; }
  std::size_t cost() const { return enc->cost(out); }

  // --- attributes (screen_pen.cpp)

  // The bytes that change the pen of `s` to `t`: nothing, every attribute from the
  // plain state, or only those that differ, whichever is shorter.
  std::string sgr(const State& s, const CellLook& t) const;
  std::string whole_pen_params(const CellLook& t) const;
  std::string changed_pen_params(const CellLook& from, const CellLook& t) const;
  // The pen a cell is written with: a plain blank keeps what it can of the pen now.
  CellLook pen_for(const State& s, const ScreenCell& cell) const;
  void set_pen(const CellLook& pen) {
    if (!st.pen_known || !screen_bytes::same_pen(st.pen, pen)) out += sgr(st, pen);
    st.pen = pen;
    st.pen_known = true;
  }
  // Erasing and scrolling fill with the background of the pen where the terminal
  // says so, with the default one elsewhere; without reverse or underline either way.
  void set_erase_pen(int bg);
  int erased_background() const { return caps().erase_uses_background ? st.pen.bg : -1; }

  // --- the cursor (screen_moves.cpp)

  // Where a move from the known cursor begins: a pending wrap is first left by a
  // return, which costs its byte and leaves the cursor in the first column.
  struct MoveStart {
    bool returns = false;
    int from_col = 0;
  };
  // None where only an address can take the cursor anywhere.
  std::optional<MoveStart> move_start() const;
  std::string cursor_address(int r, int c) const;
  // The ways along one line, and down to another row, in the order move_to tries
  // them: the first of the fewest bytes is taken, an address where none is cheaper.
  enum class Across { none, absolute, right, back_spaces, left, return_then_right };
  enum class Down { none, relative, absolute, feeds };
  // Calls way(kind, bytes) for each way along one line from column `from` to `to`.
  template <typename Way>
  void each_way_across(int from, int to, Way way) const;
  void add_across(std::string& s, Across across, int from, int to) const;
  // Whether line feeds can take the cursor from row `from` down to `to` without
  // scrolling anything.
  bool feeds_down(int from, int to) const;
  // The way move_to takes: down, then along, after the return a pending wrap needs;
  // an address where no way is cheaper.
  struct Move {
    bool addressed = true;
    Down down = Down::none;
    Across across = Across::none;
  };
  Move cheapest_move(int r, int c, const MoveStart& begin) const;
  // The column line feeds leave the cursor in: the first where the tty adds a return.
  int feeds_column(const MoveStart& begin) const;
  void add_down(std::string& s, Down down_way, int r) const;
  std::string move_to(int r, int c) const;
  void go(int r, int c) {
    if (st.cursor_known && st.row == r && st.col == c) return;
    out += move_to(r, c);
    st.row = r;
    st.col = c;
    st.cursor_known = true;
  }
  // What moving the cursor to (r, c) costs: move_to's length, reckoned.
  int move_cost(int r, int c) const;
  int across_cost(int from, int to) const;
  int leftward_cost(int from, int to) const;
  int changed_row_cost(int r, int c, const MoveStart& start) const;

  // --- cells (screen_runs.cpp)

  // Cells [start, end) of a row to write, unchanged ones between the changed ones
  // included where writing them costs less than moving over them; or, with `erase`,
  // the row from start on to erase.
  struct Run {
    int row = 0;
    int start = 0;
    int end = 0;
    bool erase = false;
    int erase_bg = -1;
  };
  // A row as the terminal shows it and as the frame wants it.
  struct RowChange {
    int row = 0;
    std::span<const ScreenCell> shown;
    std::span<const ScreenCell> next;
    bool changed(int c) const {
      return !screen_bytes::same_on_screen(shown[static_cast<std::size_t>(c)], next[static_cast<std::size_t>(c)]);
    }
  };
  // Where the plain blanks that end `next_row` begin, when the terminal can erase to
  // their background; the row's end otherwise.
  int erasable_tail(std::span<const ScreenCell> next_row) const;
  // Where the row is erased from instead of written, if enough of it changes there.
  int erase_from(const RowChange& row) const;
  // Whether cell x of a row can be written again as it is, at a cost of its bytes,
  // right after cell x - 1.
  bool rewritable(std::span<const ScreenCell> next_row, int x) const;
  // Whether writing cells [from, to) again costs no more than moving over them.
  bool worth_rewriting(std::span<const ScreenCell> next_row, int from, int to) const;
  // The run that starts at the changed cell `start`, stretched over the gaps that
  // are worth writing again, up to `tail`.
  Run run_from(const RowChange& row, int start, int tail) const;
  void add_runs(const RowChange& row, std::vector<Run>& runs) const;
  // A plain blank is written with the look of the next cell of its run that shows
  // its foreground on the same background, so that one change of attributes serves both.
  // `after_blanks` is the first column past x that is no blank of x's background; it
  // holds for the rest of those blanks, so that a long stretch of them is looked
  // along once, not once for each of its cells.
  CellLook run_pen(std::span<const ScreenCell> next_row, int x, int end, int& after_blanks) const;
  void emit(const Run& run, std::span<ScreenCell> shown, std::span<const ScreenCell> next_row);
  // The changed cells row by row, column by column (down a column, a line feed and a
  // few backspaces are cheaper than any address), or always the run the cursor
  // reaches for the fewest bytes next.
  enum class Order { rows, columns, nearest };
  // The runs of what differs between the cells known and `next`: the same for every
  // order, so worked out once for all of them.
  std::vector<Run> changed_runs(std::span<const ScreenCell> next) const;
  // Writes `run` of `next`, keeping what its row shows.
  void emit_from(const Run& run, std::span<const ScreenCell> next);
  // Room in `out` for the bytes the runs are likely to take.
  void reserve_for(const std::vector<Run>& runs);
  // The run not done yet that the cursor reaches for the fewest bytes, a change of
  // attributes counted as six.
  std::size_t nearest_run(std::span<const ScreenCell> next, const std::vector<Run>& runs,
                          const std::vector<bool>& done) const;
  // The runs in Order::nearest.
  void draw_nearest_first(std::span<const ScreenCell> next, const std::vector<Run>& runs);
  void draw(std::span<const ScreenCell> next, Order order, std::vector<Run> runs);
  // This drawing continued in each order, the one of fewest bytes kept.
  Drawing cheapest_order(std::span<const ScreenCell> next) const;

  // --- whole screens and scrolls (screen_encoder.cpp)

  // Clears the screen to the background most of `next`'s blanks have, where the
  // terminal erases with the pen's background.
  void clear(std::span<const ScreenCell> next);
  // Moves lines [top, bottom] between columns left and right by `lines` (up when
  // positive) on the terminal and in the copy; the lines that come in are blank.
  void scroll(const MovedLines& m, int bg);
  // The cursor where it is wished, shown as wished.
  void place_cursor(const CursorWish& wish);
};

}  // namespace corvina::platform
