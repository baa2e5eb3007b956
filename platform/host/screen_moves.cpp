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

void ScreenEncoder::Drawing::horizontal(std::vector<std::string>& ways, const std::string& before, int from,
                                        int to) const {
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

bool ScreenEncoder::Drawing::feeds_down(int from, int to) const {
  if (caps().line_feed == LineFeed::unusable || !st.region_known || to - from > 2) return false;
  for (int r = from; r < to; ++r) {
    if (r == st.region_bottom || r == rows() - 1) return false;
  }
  return true;
}

std::string ScreenEncoder::Drawing::move_to(int r, int c) const {
  std::string best = cursor_address(r, c);
  const std::optional<MoveStart> begin = move_start();
  if (!begin) return best;
  const std::string start = begin->returns ? "\r" : "";
  const int from_col = begin->from_col;
  std::vector<std::string> ways;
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

// What horizontal's cheapest way costs.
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
