// The front end's own frame writer: see screen_encoder.h.
#include "platform/host/screen_encoder.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <utility>

#include "platform/bios/cp437.h"

namespace corvina::platform {

namespace {

// A cell whose contents are not known: the column a wide character covered.
constexpr char32_t unknown_char = 0xFFFFFFFF;

// A space without underline or reverse: only its background shows.
bool plain_blank(const ScreenCell& c) { return c.ch == U' ' && !c.look.underline && !c.look.reverse; }

bool same_on_screen(const ScreenCell& a, const ScreenCell& b) {
  if (a.ch == unknown_char || b.ch == unknown_char) return false;
  if (plain_blank(a) && plain_blank(b)) return a.look.bg == b.look.bg;
  return a.ch == b.ch && a.look.fg == b.look.fg && a.look.bg == b.look.bg && a.look.bold == b.look.bold &&
         a.look.blink == b.look.blink && a.look.underline == b.look.underline && a.look.reverse == b.look.reverse;
}

bool same_pen(const CellLook& a, const CellLook& b) {
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink && a.underline == b.underline &&
         a.reverse == b.reverse;
}

// The bytes append_utf8 writes for `ch`.
std::size_t utf8_length(char32_t ch) { return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4; }

void add_number(std::string& out, int n) { out += std::to_string(n); }

// CSI n <final>, with n left out where it is 1 (the default of every sequence used so).
void add_counted(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) add_number(out, n);
  out += final;
}

void add_param(std::string& params, int n) {
  if (!params.empty()) params += ';';
  add_number(params, n);
}

void add_color(std::string& params, int color, bool background, bool direct) {
  const int base = background ? 40 : 30;
  if (color < 0) {
    add_param(params, base + 9);
  } else if (direct) {
    add_param(params, base + 8);
    add_param(params, 2);
    add_param(params, (color >> 16) & 0xFF);
    add_param(params, (color >> 8) & 0xFF);
    add_param(params, color & 0xFF);
  } else if (color < 8) {
    add_param(params, base + color);
  } else if (color < 16) {
    add_param(params, base + 60 + color - 8);
  } else {
    add_param(params, base + 8);
    add_param(params, 5);
    add_param(params, color);
  }
}

}  // namespace

bool ScreenEncoder::one_column(char32_t ch) const {
  if (ch < 0x7F) return ch >= 0x20;
  auto [it, added] = widths_.try_emplace(ch, false);
  if (added) it->second = ::wcwidth(static_cast<wchar_t>(ch)) == 1;
  return it->second;
}

// One way of drawing a frame, tried on a copy of what is known of the terminal.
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

  // --- attributes

  std::string sgr(const State& s, const CellLook& t) const {
    if (s.pen_known && same_pen(s.pen, t)) return {};
    const bool direct = caps().direct_colors;
    std::string whole = "0";
    if (t.bold) add_param(whole, 1);
    if (t.underline) add_param(whole, 4);
    if (t.blink) add_param(whole, 5);
    if (t.reverse) add_param(whole, 7);
    if (t.fg >= 0) add_color(whole, t.fg, false, direct);
    if (t.bg >= 0) add_color(whole, t.bg, true, direct);
    if (whole == "0") whole.clear();
    if (s.pen_known) {
      const CellLook& p = s.pen;
      std::string step;
      if (p.bold != t.bold) add_param(step, t.bold ? 1 : 22);
      if (p.underline != t.underline) add_param(step, t.underline ? 4 : 24);
      if (p.blink != t.blink) add_param(step, t.blink ? 5 : 25);
      if (p.reverse != t.reverse) add_param(step, t.reverse ? 7 : 27);
      if (p.fg != t.fg) add_color(step, t.fg, false, direct);
      if (p.bg != t.bg) add_color(step, t.bg, true, direct);
      if (step.size() < whole.size()) whole = step;
    }
    return "\x1b[" + whole + "m";
  }

  // The pen a cell is written with: a plain blank keeps what it can of the pen now.
  CellLook pen_for(const State& s, const ScreenCell& cell) const {
    if (!plain_blank(cell)) return cell.look;
    CellLook pen = s.pen_known ? s.pen : CellLook{};
    pen.bg = cell.look.bg;
    pen.underline = false;
    pen.reverse = false;
    return pen;
  }

  void set_pen(const CellLook& pen) {
    out += sgr(st, pen);
    st.pen = pen;
    st.pen_known = true;
  }

  // Erasing and scrolling fill with the background of the pen where the terminal
  // says so, with the default one elsewhere; without reverse or underline either way.
  void set_erase_pen(int bg) {
    CellLook pen = st.pen_known ? st.pen : CellLook{};
    pen.bg = caps().erase_uses_background ? bg : -1;
    pen.underline = false;
    pen.reverse = false;
    set_pen(pen);
  }
  int erased_background() const { return caps().erase_uses_background ? st.pen.bg : -1; }

  // --- the cursor

  std::string cursor_address(int r, int c) const {
    std::string s = "\x1b[";
    if (r != 0 || c != 0) add_number(s, r + 1);
    if (c != 0) {
      s += ';';
      add_number(s, c + 1);
    }
    return s + "H";
  }

  // The ways along one line from column `from` to `to`.
  void horizontal(std::vector<std::string>& ways, const std::string& before, int from, int to) const {
    if (from == to) {
      ways.push_back(before);
      return;
    }
    if (caps().absolute_column) {
      std::string s = before + "\x1b[";
      add_number(s, to + 1);
      ways.push_back(s + "G");
    }
    if (to > from && caps().relative_moves) {
      std::string s = before;
      add_counted(s, to - from, 'C');
      ways.push_back(s);
    }
    if (to < from) {
      if (caps().back_space && from - to <= 4) ways.push_back(before + std::string(static_cast<std::size_t>(from - to), '\b'));
      if (caps().relative_moves) {
        std::string s = before;
        add_counted(s, from - to, 'D');
        ways.push_back(s);
      }
      if (caps().plain_return) {
        std::string s = before + "\r";
        if (to > 0 && caps().relative_moves) add_counted(s, to, 'C');
        if (to == 0 || caps().relative_moves) ways.push_back(s);
      }
    }
  }

  // Whether line feeds can take the cursor from row `from` down to `to` without
  // scrolling anything.
  bool feeds_down(int from, int to) const {
    if (caps().line_feed == LineFeed::unusable || !st.region_known || to - from > 2) return false;
    for (int r = from; r < to; ++r) {
      if (r == st.region_bottom || r == rows() - 1) return false;
    }
    return true;
  }

  std::string move_to(int r, int c) const {
    std::string best = cursor_address(r, c);
    if (!st.cursor_known) return best;
    std::vector<std::string> ways;
    int from_col = st.col;
    std::string start;
    if (st.col >= columns()) {  // the wrap is pending: only a return leaves it where known
      if (!caps().plain_return) return best;
      start = "\r";
      from_col = 0;
    }
    const int down = r - st.row;
    if (down == 0) {
      horizontal(ways, start, from_col, c);
    } else {
      if (caps().relative_moves) {
        std::string s = start;
        add_counted(s, down > 0 ? down : -down, down > 0 ? 'B' : 'A');
        horizontal(ways, s, from_col, c);
      }
      if (caps().absolute_row) {
        std::string s = start + "\x1b[";
        add_number(s, r + 1);
        horizontal(ways, s + "d", from_col, c);
      }
      if (down > 0 && feeds_down(st.row, r)) {
        const std::string feeds = start + std::string(static_cast<std::size_t>(down), '\n');
        horizontal(ways, feeds, caps().line_feed == LineFeed::down_return ? 0 : from_col, c);
      }
    }
    for (const std::string& w : ways) {
      if (enc->cost(w) < enc->cost(best)) best = w;
    }
    return best;
  }

  void go(int r, int c) {
    if (st.cursor_known && st.row == r && st.col == c) return;
    out += move_to(r, c);
    st.row = r;
    st.col = c;
    st.cursor_known = true;
  }

  // --- cells

  // Where the plain blanks that end `next_row` begin, when the terminal can erase to
  // their background; the row's end otherwise.
  int erasable_tail(std::span<const ScreenCell> next_row) const {
    const ScreenCell& last = next_row[static_cast<std::size_t>(columns() - 1)];
    if (!caps().erase_line || !plain_blank(last) || (last.look.bg >= 0 && !caps().erase_uses_background)) {
      return columns();
    }
    int tail = columns() - 1;
    while (tail > 0 && plain_blank(next_row[static_cast<std::size_t>(tail - 1)]) &&
           next_row[static_cast<std::size_t>(tail - 1)].look.bg == last.look.bg) {
      --tail;
    }
    return tail;
  }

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

  static int digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }
  static int counted_cost(int n) { return n == 1 ? 3 : 3 + digits(n); }

  // Whether cell x of a row can be written again as it is, at a cost of its bytes,
  // right after cell x - 1.
  bool rewritable(std::span<const ScreenCell> next_row, int x) const {
    const ScreenCell& cell = next_row[static_cast<std::size_t>(x)];
    const ScreenCell& before = next_row[static_cast<std::size_t>(x - 1)];
    if (!enc->one_column(cell.ch)) return false;
    if (plain_blank(cell)) return cell.look.bg == before.look.bg && !before.look.reverse && !before.look.underline;
    return same_pen(cell.look, before.look);
  }

  void add_runs(int r, std::span<const ScreenCell> shown, std::span<const ScreenCell> next_row, std::vector<Run>& runs) const {
    const auto changed = [&](int c) {
      return !same_on_screen(shown[static_cast<std::size_t>(c)], next_row[static_cast<std::size_t>(c)]);
    };
    // Where the row could be erased from instead, if enough of it changes there.
    int tail = erasable_tail(next_row);
    int changes = 0;
    for (int c = tail; c < columns(); ++c) changes += changed(c) ? 1 : 0;
    if (changes <= 3) tail = columns();
    int c = 0;
    while (c < tail) {
      if (!changed(c)) {
        ++c;
        continue;
      }
      Run run{r, c, c + 1};
      for (;;) {
        int next_change = run.end;
        while (next_change < tail && !changed(next_change)) ++next_change;
        if (next_change >= tail) break;
        const int gap = next_change - run.end;
        bool cheap = true;
        std::size_t bytes = 0;
        for (int x = run.end; x < next_change && cheap; ++x) {
          cheap = rewritable(next_row, x);
          bytes += utf8_length(next_row[static_cast<std::size_t>(x)].ch);
        }
        if (!cheap || bytes > static_cast<std::size_t>(counted_cost(gap))) break;
        run.end = next_change + 1;
      }
      runs.push_back(run);
      c = run.end;
    }
    if (tail < columns()) {
      int first = tail;
      while (first < columns() && !changed(first)) ++first;
      if (first < columns()) runs.push_back(Run{r, first, columns(), true, next_row[static_cast<std::size_t>(first)].look.bg});
    }
  }

  // What moving the cursor to (r, c) costs: move_to's length, reckoned.
  int move_cost(int r, int c) const {
    const int address = r == 0 && c == 0 ? 3 : c == 0 ? 3 + digits(r + 1) : 4 + digits(r + 1) + digits(c + 1);
    if (!st.cursor_known) return address;
    int from_col = st.col;
    int start = 0;
    if (st.col >= columns()) {
      if (!caps().plain_return) return address;
      start = 1;
      from_col = 0;
    }
    const auto across = [&](int from, int to) {
      if (from == to) return 0;
      int best = 1 << 20;
      if (caps().absolute_column) best = 3 + digits(to + 1);
      if (to > from && caps().relative_moves) best = std::min(best, counted_cost(to - from));
      if (to < from) {
        if (caps().back_space && from - to <= 4) best = std::min(best, from - to);
        if (caps().relative_moves) best = std::min(best, counted_cost(from - to));
        if (caps().plain_return) {
          if (to == 0) best = std::min(best, 1);
          else if (caps().relative_moves) best = std::min(best, 1 + counted_cost(to));
        }
      }
      return best;
    };
    const int down = r - st.row;
    int best = address;
    if (down == 0) {
      best = std::min(best, start + across(from_col, c));
    } else {
      if (caps().relative_moves) best = std::min(best, start + counted_cost(down > 0 ? down : -down) + across(from_col, c));
      if (caps().absolute_row) best = std::min(best, start + 3 + digits(r + 1) + across(from_col, c));
      if (down > 0 && feeds_down(st.row, r)) {
        const bool returns = caps().line_feed == LineFeed::down_return;
        best = std::min(best, start + down * (returns ? 2 : 1) + across(returns ? 0 : from_col, c));
      }
    }
    return best;
  }

  // A plain blank is written with the look of the next cell of its run that shows
  // its foreground on the same background, so that one change of attributes serves both.
  // `after_blanks` is the first column past x that is no blank of x's background; it
  // holds for the rest of those blanks, so that a long stretch of them is looked
  // along once, not once for each of its cells.
  CellLook run_pen(std::span<const ScreenCell> next_row, int x, int end, int& after_blanks) const {
    const ScreenCell& cell = next_row[static_cast<std::size_t>(x)];
    if (!plain_blank(cell)) return cell.look;
    if (after_blanks <= x) {
      int y = x + 1;
      while (y < end && plain_blank(next_row[static_cast<std::size_t>(y)]) &&
             next_row[static_cast<std::size_t>(y)].look.bg == cell.look.bg) {
        ++y;
      }
      after_blanks = y;
    }
    if (after_blanks < end) {
      const ScreenCell& later = next_row[static_cast<std::size_t>(after_blanks)];
      if (!plain_blank(later) && later.look.bg == cell.look.bg && !later.look.reverse && !later.look.underline) {
        if (!st.pen_known || st.pen.bg != cell.look.bg) return later.look;
      }
    }
    return pen_for(st, cell);
  }

  void emit(const Run& run, std::span<ScreenCell> shown, std::span<const ScreenCell> next_row) {
    if (run.erase) {
      go(run.row, run.start);
      set_erase_pen(run.erase_bg);
      out += "\x1b[K";
      for (int x = run.start; x < columns(); ++x) shown[static_cast<std::size_t>(x)] = next_row[static_cast<std::size_t>(x)];
      return;
    }
    int after_blanks = run.start;
    for (int x = run.start; x < run.end; ++x) {
      const ScreenCell& cell = next_row[static_cast<std::size_t>(x)];
      // Without a pending wrap, the last cell of the screen would scroll it: left as it is.
      if (!caps().pending_wrap && run.row == rows() - 1 && x == columns() - 1) return;
      go(run.row, x);
      set_pen(run_pen(next_row, x, run.end, after_blanks));
      append_utf8(out, cell.ch);
      shown[static_cast<std::size_t>(x)] = cell;
      st.col = x + 1;
      if (!enc->one_column(cell.ch)) {
        st.cursor_known = false;
        if (x + 1 < columns()) shown[static_cast<std::size_t>(x + 1)].ch = unknown_char;  // a wide one covers the next
      } else if (st.col == columns() && !caps().pending_wrap) {
        st.cursor_known = false;  // it wrapped to the next line
      }
    }
  }

  // The changed cells row by row, column by column (down a column, a line feed and a
  // few backspaces are cheaper than any address), or always the run the cursor
  // reaches for the fewest bytes next.
  enum class Order { rows, columns, nearest };
  void draw(std::span<const ScreenCell> next, Order order) {
    const auto width = static_cast<std::size_t>(columns());
    const auto shown_row = [&](int r) { return std::span<ScreenCell>(cells).subspan(static_cast<std::size_t>(r) * width, width); };
    const auto next_row = [&](int r) { return next.subspan(static_cast<std::size_t>(r) * width, width); };
    std::vector<Run> runs;
    for (int r = 0; r < rows(); ++r) add_runs(r, shown_row(r), next_row(r), runs);
    constexpr std::size_t most_for_nearest = 600;
    if (order == Order::columns) {
      std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
    }
    if (order != Order::nearest || runs.size() > most_for_nearest) {
      for (const Run& run : runs) emit(run, shown_row(run.row), next_row(run.row));
      return;
    }
    std::vector<bool> done(runs.size(), false);
    for (std::size_t left = runs.size(); left > 0; --left) {
      std::size_t best = 0;
      int best_cost = 1 << 30;
      for (std::size_t i = 0; i < runs.size(); ++i) {
        if (done[i]) continue;
        const Run& run = runs[i];
        const CellLook& look = next_row(run.row)[static_cast<std::size_t>(run.start)].look;
        const int cost = move_cost(run.row, run.start) + (st.pen_known && same_pen(st.pen, look) ? 0 : 6);
        if (cost < best_cost) {
          best_cost = cost;
          best = i;
        }
      }
      done[best] = true;
      emit(runs[best], shown_row(runs[best].row), next_row(runs[best].row));
    }
  }

  // --- whole screens and scrolls

  // Clears the screen to the background most of `next`'s blanks have, where the
  // terminal erases with the pen's background.
  void clear(std::span<const ScreenCell> next) {
    int bg = -1;
    if (caps().erase_uses_background) {
      std::map<int, int> counts;
      for (const ScreenCell& c : next) {
        if (plain_blank(c)) ++counts[c.look.bg];
      }
      int most = 0;
      for (const auto& [color, n] : counts) {
        if (n > most) {
          most = n;
          bg = color;
        }
      }
    }
    if (caps().scroll_region) {
      out += "\x1b[r";  // whatever region was left set, e.g. by a command
      st.region_top = 0;
      st.region_bottom = rows() - 1;
      st.region_known = true;
    }
    set_erase_pen(bg);
    out += "\x1b[H\x1b[2J";
    st.row = 0;
    st.col = 0;
    st.cursor_known = true;
    ScreenCell blank;
    blank.look = st.pen;
    blank.look.bg = erased_background();
    cells.assign(cells.size(), blank);
  }

  // Moves lines [top, bottom] between columns left and right by `lines` (up when
  // positive) on the terminal and in the copy; the lines that come in are blank.
  void scroll(const MovedLines& m, int bg) {
    const bool full_width = m.left == 0 && m.right == columns() - 1;
    set_erase_pen(bg);
    if (!st.region_known || st.region_top != m.top || st.region_bottom != m.bottom) {
      out += "\x1b[";
      if (m.top != 0 || m.bottom != rows() - 1) {
        add_number(out, m.top + 1);
        out += ';';
        add_number(out, m.bottom + 1);
      }
      out += 'r';
      st.region_top = m.top;
      st.region_bottom = m.bottom;
      st.region_known = true;
      st.cursor_known = false;  // setting the region takes the cursor home
    }
    if (!full_width) {
      out += "\x1b[";
      add_number(out, m.left + 1);
      out += ';';
      add_number(out, m.right + 1);
      out += 's';
    }
    add_counted(out, m.lines > 0 ? m.lines : -m.lines, m.lines > 0 ? 'S' : 'T');
    if (!full_width) {
      out += "\x1b[s";
      st.cursor_known = false;
    }
    ScreenCell blank;
    blank.look = st.pen;
    blank.look.bg = erased_background();
    std::vector<ScreenCell> before(cells);
    for (int r = m.top; r <= m.bottom; ++r) {
      const int from = r + m.lines;
      for (int c = m.left; c <= m.right; ++c) {
        at(r, c) = from >= m.top && from <= m.bottom ? before[static_cast<std::size_t>(from * columns() + c)] : blank;
      }
    }
  }

  // The cursor where it is wished, shown as wished.
  void place_cursor(const CursorWish& wish) {
    if (wish.look != CursorLook::hidden) go(wish.row, wish.col);
    if (!st.look_known || st.look != wish.look) {
      switch (wish.look) {
        case CursorLook::hidden: out += caps().hide_cursor; break;
        case CursorLook::normal: out += caps().show_cursor; break;
        case CursorLook::strong:
          // A very visible cursor is not always a shown one (tmux's is CSI 34 l).
          if ((!st.look_known || st.look == CursorLook::hidden) && caps().strong_cursor != caps().show_cursor) {
            out += caps().show_cursor;
          }
          out += caps().strong_cursor;
          break;
      }
      st.look = wish.look;
      st.look_known = true;
    }
  }
};

void ScreenEncoder::reset(const TerminalCaps& caps, int rows, int columns) {
  caps_ = caps;
  rows_ = rows;
  columns_ = columns;
  cells_.assign(static_cast<std::size_t>(rows * columns), ScreenCell{});
  known_ = false;
  state_ = State{};
}

std::string ScreenEncoder::frame(std::span<const ScreenCell> next, const CursorWish& cursor,
                                 std::optional<MovedLines> moved) {
  if (next.size() != cells_.size()) return {};
  Drawing best{this, cells_, state_, {}};
  // Each way of drawing is tried on a copy; the one of fewest bytes is written.
  const auto keep_cheaper = [&best](Drawing&& other) {
    if (other.cost() < best.cost()) best = std::move(other);
  };
  const auto every_order = [&](const Drawing& from) {
    Drawing cheapest = from;
    cheapest.draw(next, Drawing::Order::rows);
    for (const Drawing::Order order : {Drawing::Order::columns, Drawing::Order::nearest}) {
      Drawing other = from;
      other.draw(next, order);
      if (other.cost() < cheapest.cost()) cheapest = std::move(other);
    }
    return cheapest;
  };
  if (!known_) {
    best.clear(next);
    best = every_order(best);
  } else {
    best = every_order(best);
    // The moved lines, moved by the terminal: across the whole width where it has no
    // margins, the cells beside them then drawn again. Kept where that costs less.
    if (moved && caps_.scroll_region) {
      MovedLines m = *moved;
      if (!caps_.margins) {
        m.left = 0;
        m.right = columns_ - 1;
      }
      const int height = m.bottom - m.top + 1;
      const int lines = m.lines > 0 ? m.lines : -m.lines;
      if (m.top >= 0 && m.bottom < rows_ && m.top <= m.bottom && m.left >= 0 && m.right < columns_ &&
          m.left <= m.right && lines > 0 && lines < height) {
        // The lines that come in: blank in the background most of them are to have.
        const int first_new = m.lines > 0 ? m.bottom - lines + 1 : m.top;
        std::map<int, int> counts;
        for (int r = first_new; r < first_new + lines; ++r) {
          for (int c = m.left; c <= m.right; ++c) ++counts[next[static_cast<std::size_t>(r * columns_ + c)].look.bg];
        }
        const auto most = std::max_element(counts.begin(), counts.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
        Drawing moved_first{this, cells_, state_, {}};
        moved_first.scroll(m, most->first);
        keep_cheaper(every_order(moved_first));
      }
    }
  }
  best.place_cursor(cursor);
  cells_ = std::move(best.cells);
  state_ = best.st;
  known_ = true;
  return std::move(best.out);
}

std::string ScreenEncoder::release() {
  std::string out;
  if (caps_.scroll_region && (!state_.region_known || state_.region_top != 0 || state_.region_bottom != rows_ - 1)) {
    out += "\x1b[r";
  }
  if (!state_.pen_known || !same_pen(state_.pen, CellLook{})) out += "\x1b[m";
  if (!state_.look_known || state_.look != CursorLook::normal) out += caps_.show_cursor;
  out += "\x1b[H";
  known_ = false;
  state_ = State{};
  return out;
}

std::size_t ScreenEncoder::cost(const std::string& bytes) const {
  if (caps_.line_feed != LineFeed::down_return) return bytes.size();
  return bytes.size() + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

}  // namespace corvina::platform
