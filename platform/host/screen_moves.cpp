// The screen encoder's cursor moves: the shortest bytes from where the cursor is to a
// cell, and what they cost, reckoned without writing them.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/screen_drawing.h"

namespace corvina::platform {

namespace {

using screen_bytes::add_counted;
using screen_bytes::add_number;
using screen_bytes::counted_cost;
using screen_bytes::digits;

// More than any move costs: a way the terminal does not offer.
constexpr int no_way = 1 << 20;

}  // namespace

std::optional<ScreenEncoder::Drawing::MoveStart> ScreenEncoder::Drawing::move_start() const {
  if (!st.cursor_known) return std::nullopt;
  if (st.col < columns()) return MoveStart{false, st.col};
  // The wrap is pending: only a return leaves it where known.
  if (!caps().plain_return) return std::nullopt;
  return MoveStart{true, 0};
}

std::string ScreenEncoder::Drawing::cursor_address(int r, int c) const {
  std::string s = "\x1b[";
  if (r != 0 || c != 0) add_number(s, r + 1);
  if (c != 0) {
    s += ';';
    add_number(s, c + 1);
  }
  return s + "H";
}

namespace {

// The bytes of a number in decimal, and of CSI n <final> as add_counted writes it,
// for any number.
int number_length(int n) {
  int length = 1;
  for (; n >= 10; n /= 10) ++length;
  return length;
}
int counted_length(int n) { return n == 1 ? 3 : 3 + number_length(n); }
// The bytes of cursor_address(r, c).
int address_length(int r, int c) {
  if (r == 0 && c == 0) return 3;
  return c == 0 ? 3 + number_length(r + 1) : 4 + number_length(r + 1) + number_length(c + 1);
}

}  // namespace

template <typename Way>
void ScreenEncoder::Drawing::each_way_across(int from, int to, Way way) const {
  if (from == to) {
    way(Across::none, 0);
    return;
  }
  if (caps().absolute_column) way(Across::absolute, 3 + number_length(to + 1));
  if (to > from && caps().relative_moves) way(Across::right, counted_length(to - from));
  if (to < from) {
    if (caps().back_space && from - to <= 4) way(Across::back_spaces, from - to);
    if (caps().relative_moves) way(Across::left, counted_length(from - to));
    if (caps().plain_return) {
      if (to == 0) {
        way(Across::return_then_right, 1);
      } else if (caps().relative_moves) {
        way(Across::return_then_right, 1 + counted_length(to));
      }
    }
  }
}

void ScreenEncoder::Drawing::add_across(std::string& s, Across across, int from, int to) const {
  switch (across) {
    case Across::none: break;
    case Across::absolute:
      s += "\x1b[";
      add_number(s, to + 1);
      s += 'G';
      break;
    case Across::right: add_counted(s, to - from, 'C'); break;
    case Across::back_spaces: s.append(static_cast<std::size_t>(from - to), '\b'); break;
    case Across::left: add_counted(s, from - to, 'D'); break;
    case Across::return_then_right:
      s += '\r';
      if (to > 0) add_counted(s, to, 'C');
      break;
  }
}

bool ScreenEncoder::Drawing::feeds_down(int from, int to) const {
  if (caps().line_feed == LineFeed::unusable || !st.region_known || to - from > 2) return false;
  for (int r = from; r < to; ++r) {
    if (r == st.region_bottom || r == rows() - 1) return false;
  }
  return true;
}

// Each way is reckoned in bytes; the first of the fewest is taken.
ScreenEncoder::Drawing::Move ScreenEncoder::Drawing::cheapest_move(int r, int c, const MoveStart& begin) const {
  const int start = begin.returns ? 1 : 0;
  int best = address_length(r, c);
  Move move;
  const auto consider = [&](Down d, int down_bytes, Across a, int across_bytes) {
    if (start + down_bytes + across_bytes < best) {
      best = start + down_bytes + across_bytes;
      move = Move{false, d, a};
    }
  };
  const int down = r - st.row;
  if (down == 0) {
    each_way_across(begin.from_col, c, [&](Across a, int n) { consider(Down::none, 0, a, n); });
    return move;
  }
  if (caps().relative_moves) {
    const int bytes = counted_length(down > 0 ? down : -down);
    each_way_across(begin.from_col, c, [&](Across a, int n) { consider(Down::relative, bytes, a, n); });
  }
  if (caps().absolute_row) {
    const int bytes = 3 + number_length(r + 1);
    each_way_across(begin.from_col, c, [&](Across a, int n) { consider(Down::absolute, bytes, a, n); });
  }
  if (down > 0 && feeds_down(st.row, r)) {
    const bool returns = caps().line_feed == LineFeed::down_return;
    const int bytes = down * (returns ? 2 : 1);  // a line feed the tty makes CR LF costs two
    each_way_across(feeds_column(begin), c, [&](Across a, int n) { consider(Down::feeds, bytes, a, n); });
  }
  return move;
}

int ScreenEncoder::Drawing::feeds_column(const MoveStart& begin) const {
  return caps().line_feed == LineFeed::down_return ? 0 : begin.from_col;
}

void ScreenEncoder::Drawing::add_down(std::string& s, Down down_way, int r) const {
  const int down = r - st.row;
  switch (down_way) {
    case Down::none: break;
    case Down::relative: add_counted(s, down > 0 ? down : -down, down > 0 ? 'B' : 'A'); break;
    case Down::absolute:
      s += "\x1b[";
      add_number(s, r + 1);
      s += 'd';
      break;
    case Down::feeds: s.append(static_cast<std::size_t>(down), '\n'); break;
  }
}

// Only the way taken is written out.
std::string ScreenEncoder::Drawing::move_to(int r, int c) const {
  const std::optional<MoveStart> begin = move_start();
  if (!begin) return cursor_address(r, c);
  const Move move = cheapest_move(r, c, *begin);
  if (move.addressed) return cursor_address(r, c);
  std::string s = begin->returns ? "\r" : "";
  add_down(s, move.down, r);
  add_across(s, move.across, move.down == Down::feeds ? feeds_column(*begin) : begin->from_col, c);
  return s;
}

// What the cheapest way along a line costs.
int ScreenEncoder::Drawing::across_cost(int from, int to) const {
  if (from == to) return 0;
  int best = no_way;
  if (caps().absolute_column) best = 3 + digits(to + 1);
  if (to > from && caps().relative_moves) best = std::min(best, counted_cost(to - from));
  if (to < from) best = std::min(best, leftward_cost(from, to));
  return best;
}

// The cheapest of the ways left that need no column number: backspaces, a count
// left, a return (then a count right).
int ScreenEncoder::Drawing::leftward_cost(int from, int to) const {
  int best = no_way;
  if (caps().back_space && from - to <= 4) best = from - to;
  if (caps().relative_moves) best = std::min(best, counted_cost(from - to));
  if (caps().plain_return) {
    if (to == 0) best = std::min(best, 1);
    else if (caps().relative_moves) best = std::min(best, 1 + counted_cost(to));
  }
  return best;
}

// The cheapest way to another row (a count up or down, a row number, line feeds),
// then along it.
int ScreenEncoder::Drawing::changed_row_cost(int r, int c, const MoveStart& start) const {
  const int down = r - st.row;
  int best = no_way;
  if (caps().relative_moves) best = counted_cost(down > 0 ? down : -down) + across_cost(start.from_col, c);
  if (caps().absolute_row) best = std::min(best, 3 + digits(r + 1) + across_cost(start.from_col, c));
  if (down > 0 && feeds_down(st.row, r)) {
    const bool returns = caps().line_feed == LineFeed::down_return;
    best = std::min(best, down * (returns ? 2 : 1) + across_cost(returns ? 0 : start.from_col, c));
  }
  return best;
}

int ScreenEncoder::Drawing::move_cost(int r, int c) const {
  const int address = r == 0 && c == 0 ? 3 : c == 0 ? 3 + digits(r + 1) : 4 + digits(r + 1) + digits(c + 1);
  const std::optional<MoveStart> start = move_start();
  if (!start) return address;
  const int leave_wrap = start->returns ? 1 : 0;
  const int way = r == st.row ? across_cost(start->from_col, c) : changed_row_cost(r, c, *start);
  return std::min(address, leave_wrap + way);
}

}  // namespace corvina::platform
