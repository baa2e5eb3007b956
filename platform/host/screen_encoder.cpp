// The front end's own frame writer: see screen_encoder.h. The ways of drawing a frame
// that it chooses between are in screen_drawing.h; here are whole screens, scrolls
// and the choice.
#include "platform/host/screen_encoder.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <utility>

#include "platform/host/screen_drawing.h"

namespace corvina::platform {

namespace {

using screen_bytes::add_number;
using screen_bytes::plain_blank;

// The colour counted most often, the lowest of equals; `none` where nothing was counted.
int most_counted(const std::map<int, int>& counts, int none) {
  int most = 0;
  int color = none;
  for (const auto& [c, n] : counts) {
    if (n > most) {
      most = n;
      color = c;
    }
  }
  return color;
}

// The moved lines as the terminal can move them: across the whole width where it has
// no margins. None where they are no move of lines within the screen.
std::optional<MovedLines> movable_lines(MovedLines m, const TerminalCaps& caps, int rows, int columns) {
  if (!caps.margins) {
    m.left = 0;
    m.right = columns - 1;
  }
  const int height = m.bottom - m.top + 1;
  const int lines = m.lines > 0 ? m.lines : -m.lines;
  const bool on_screen = m.top >= 0 && m.bottom < rows && m.left >= 0 && m.right < columns;
  const bool not_empty = m.top <= m.bottom && m.left <= m.right;
  if (!on_screen || !not_empty || lines <= 0 || lines >= height) return std::nullopt;
  return m;
}

// The background most of the cells of the lines that come in are to have.
int incoming_background(std::span<const ScreenCell> next, const MovedLines& m, int columns) {
  const int lines = m.lines > 0 ? m.lines : -m.lines;
  const int first_new = m.lines > 0 ? m.bottom - lines + 1 : m.top;
  std::map<int, int> counts;
  for (int r = first_new; r < first_new + lines; ++r) {
    for (int c = m.left; c <= m.right; ++c) ++counts[next[static_cast<std::size_t>(r * columns + c)].look.bg];
  }
  return most_counted(counts, -1);
}

}  // namespace

bool ScreenEncoder::one_column(char32_t ch) const {
  if (ch < 0x7F) return ch >= 0x20;
  if (ch < first_far_char) {
    if (near_widths_.empty()) near_widths_.assign(first_far_char, -1);
    std::int8_t& known = near_widths_[ch];
    if (known < 0) known = ::wcwidth(static_cast<wchar_t>(ch)) == 1 ? 1 : 0;
    return known == 1;
  }
  auto [it, added] = widths_.try_emplace(ch, false);
  if (added) it->second = ::wcwidth(static_cast<wchar_t>(ch)) == 1;
  return it->second;
}

void ScreenEncoder::Drawing::clear(std::span<const ScreenCell> next) {
  int bg = -1;
  if (caps().erase_uses_background) {
    std::map<int, int> counts;
    for (const ScreenCell& c : next) {
      if (plain_blank(c)) ++counts[c.look.bg];
    }
    bg = most_counted(counts, -1);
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

void ScreenEncoder::Drawing::scroll(const MovedLines& m, int bg) {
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
  screen_bytes::add_counted(out, m.lines > 0 ? m.lines : -m.lines, m.lines > 0 ? 'S' : 'T');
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

void ScreenEncoder::Drawing::place_cursor(const CursorWish& wish) {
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
  // Each way of drawing is tried on a copy; the one of fewest bytes is written.
  Drawing start{this, cells_, state_, {}};
  if (!known_) start.clear(next);
  Drawing best = start.cheapest_order(next);
  // The moved lines, moved by the terminal, the cells beside them then drawn again.
  // Kept where that costs less.
  const std::optional<MovedLines> by_terminal =
      known_ && moved && caps_.scroll_region ? movable_lines(*moved, caps_, rows_, columns_) : std::nullopt;
  if (by_terminal) {
    Drawing moved_first{this, cells_, state_, {}};
    moved_first.scroll(*by_terminal, incoming_background(next, *by_terminal, columns_));
    Drawing other = moved_first.cheapest_order(next);
    if (other.cost() < best.cost()) best = std::move(other);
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
  if (!state_.pen_known || !screen_bytes::same_pen(state_.pen, CellLook{})) out += "\x1b[m";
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
