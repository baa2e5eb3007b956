// The screen encoder's runs: which cells of each row are written (or erased) and in
// which order the runs go out.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/bios/cp437.h"
#include "platform/host/screen_drawing.h"

namespace corvina::platform {

using screen_bytes::plain_blank;

// Gives the first column of the blanks of one background that reach the row's end, or columns()
// when there is nothing to erase. In a row of 80 with text in columns 0 to 9 and such blanks after
// it, the result is 10.
int ScreenEncoder::Drawing::erasable_tail(std::span<const ScreenCell> next_row) const {
  const ScreenCell& last = next_row[static_cast<std::size_t>(columns() - 1)];
  // A coloured tail can be erased only where the erase fills with the pen's background; elsewhere
  // it has to be written as spaces.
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

int ScreenEncoder::Drawing::erase_from(const RowChange& row) const {
  const int tail = erasable_tail(row.next);
  int changes = 0;
  for (int c = tail; c < columns(); ++c) changes += row.changed(c) ? 1 : 0;
  // The erase sequence ESC [ K is itself three bytes, so up to three changed blanks are written as
  // spaces instead.
  return changes <= 3 ? columns() : tail;
}

// Tells whether an unchanged cell can be written again with no change of pen after its left
// neighbour. It reads column x - 1, so x must be at least 1; run_from() ensures this by asking
// only from a run's end onwards.
bool ScreenEncoder::Drawing::rewritable(std::span<const ScreenCell> next_row, int x) const {
  const ScreenCell& cell = next_row[static_cast<std::size_t>(x)];
  const ScreenCell& before = next_row[static_cast<std::size_t>(x - 1)];
  if (!enc->one_column(cell.ch)) return false;
  // The foreground does not matter on a blank, but reverse or underline carried over from the
  // neighbour would show.
  if (plain_blank(cell)) return cell.look.bg == before.look.bg && !before.look.reverse && !before.look.underline;
  return screen_bytes::same_pen(cell.look, before.look);
}

bool ScreenEncoder::Drawing::worth_rewriting(std::span<const ScreenCell> next_row, int from, int to) const {
  std::size_t bytes = 0;
  for (int x = from; x < to; ++x) {
    if (!rewritable(next_row, x)) return false;
    bytes += screen_bytes::utf8_length(next_row[static_cast<std::size_t>(x)].ch);
  }
  // Writing through the gap wins a tie against the counted cost of skipping it. An empty gap is 0
  // bytes and always passes, so adjacent changes join.
  return bytes <= static_cast<std::size_t>(screen_bytes::counted_cost(to - from));
}

// Grows a run from one changed cell over the gaps worth rewriting. With changes at 4, 5 and 8 it
// goes from end 5 to 6, then tests the gap of columns 6 and 7, and ends at 9 if that passes. The
// end is always just past a changed cell and never beyond `tail`.
ScreenEncoder::Drawing::Run ScreenEncoder::Drawing::run_from(const RowChange& row, int start, int tail) const {
  Run run{row.row, start, start + 1};
  for (;;) {
    int next_change = run.end;
    while (next_change < tail && !row.changed(next_change)) ++next_change;
    if (next_change >= tail || !worth_rewriting(row.next, run.end, next_change)) return run;
    run.end = next_change + 1;
  }
}

void ScreenEncoder::Drawing::add_runs(const RowChange& row, std::vector<Run>& runs) const {
  const int tail = erase_from(row);
  int c = 0;
  while (c < tail) {
    if (!row.changed(c)) {
      ++c;
      continue;
    }
    runs.push_back(run_from(row, c, tail));
    // The run has already taken in any later changes up to its end, so the scan resumes there and
    // runs never overlap.
    c = runs.back().end;
  }
  if (tail < columns()) {
    // Unchanged blanks at the head of the tail are left alone: the erase starts at the first cell
    // that differs.
    int first = tail;
    while (first < columns() && !row.changed(first)) ++first;
    if (first < columns()) runs.push_back(Run{row.row, first, columns(), true, row.next[static_cast<std::size_t>(first)].look.bg});
  }
}

// Picks the pen for column x. `after_blanks` belongs to the caller and keeps the end of the
// current stretch of blanks between calls, so each stretch is scanned once and not again for every
// blank in it.
CellLook ScreenEncoder::Drawing::run_pen(std::span<const ScreenCell> next_row, int x, int end,
                                         int& after_blanks) const {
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
      // The pen must change for this background anyway, so it takes the look of the character
      // after the blanks at once: one sequence instead of two.
      if (!st.pen_known || st.pen.bg != cell.look.bg) return later.look;
    }
  }
  return pen_for(st, cell);
}

// Appends the run's bytes to `out` and records in `shown` what the terminal now displays. The two
// must stay in step, because later changes are found by comparing with that record.
void ScreenEncoder::Drawing::emit(const Run& run, std::span<ScreenCell> shown, std::span<const ScreenCell> next_row) {
  if (run.erase) {
    go(run.row, run.start);
    // The pen has to be set before the erase, which may fill with its background. The erase leaves
    // the cursor where it is, so `st.col` is not touched afterwards.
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
      // If the run goes on to that neighbour, the next pass writes it and replaces this mark.
      if (x + 1 < columns()) shown[static_cast<std::size_t>(x + 1)].ch = screen_bytes::unknown_char;  // a wide one covers the next
    } else if (st.col == columns() && !caps().pending_wrap) {
      st.cursor_known = false;  // it wrapped to the next line
    }
  }
}

// Lists the runs top to bottom and left to right without changing the recorded cells. `next` must
// hold rows() times columns() cells, row after row.
std::vector<ScreenEncoder::Drawing::Run> ScreenEncoder::Drawing::changed_runs(std::span<const ScreenCell> next) const {
  const auto width = static_cast<std::size_t>(columns());
  std::vector<Run> runs;
  for (int r = 0; r < rows(); ++r) {
    const auto offset = static_cast<std::size_t>(r) * width;
    add_runs(RowChange{r, std::span<const ScreenCell>(cells).subspan(offset, width), next.subspan(offset, width)}, runs);
  }
  return runs;
}

namespace {

// No move to another row costs less than this: one byte a line feed where they
// serve, three for any other way (an address, a count, a row number). A run whose
// row is too far to be cheaper than the best one yet is passed over unreckoned.
int least_move(int from_row, int row) {
  const int down = row - from_row;
  return down == 0 ? 0 : down > 0 && down <= 2 ? down : 3;
}

}  // namespace

void ScreenEncoder::Drawing::emit_from(const Run& run, std::span<const ScreenCell> next) {
  const auto width = static_cast<std::size_t>(columns());
  const auto offset = static_cast<std::size_t>(run.row) * width;
  emit(run, std::span<ScreenCell>(cells).subspan(offset, width), next.subspan(offset, width));
}

void ScreenEncoder::Drawing::reserve_for(const std::vector<Run>& runs) {
  // Room for the cells as box characters (three bytes), a few attributes and moves.
  std::size_t written = 0;
  for (const Run& run : runs) written += static_cast<std::size_t>(run.end - run.start);
  // Only an estimate: a longer output still fits, at the price of another allocation.
  out.reserve(out.size() + 4 * written);
}

// Chooses the cheapest run not yet done from the present cursor and pen; on a tie the earlier one
// in the list stays. At least one run must be left, since 0 is also what comes back when none is.
std::size_t ScreenEncoder::Drawing::nearest_run(std::span<const ScreenCell> next, const std::vector<Run>& runs,
                                                const std::vector<bool>& done) const {
  const auto width = static_cast<std::size_t>(columns());
  std::size_t best = 0;
  int best_cost = 1 << 30;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (done[i]) continue;
    const Run& run = runs[i];
    if (least_move(st.row, run.row) >= best_cost) continue;
    const CellLook& look = next[static_cast<std::size_t>(run.row) * width + static_cast<std::size_t>(run.start)].look;
    // A change of pen is reckoned at a flat 6 bytes: a run 4 bytes away in the current pen (4)
    // goes before one 1 byte away in another (7).
    const int cost = move_cost(run.row, run.start) + (st.pen_known && screen_bytes::same_pen(st.pen, look) ? 0 : 6);
    if (cost < best_cost) {
      best_cost = cost;
      best = i;
    }
  }
  return best;
}

void ScreenEncoder::Drawing::draw_nearest_first(std::span<const ScreenCell> next, const std::vector<Run>& runs) {
  std::vector<bool> done(runs.size(), false);
  for (std::size_t left = runs.size(); left > 0; --left) {
    // Each run written moves the cursor and may change the pen, so the costs are reckoned afresh
    // every time.
    const std::size_t best = nearest_run(next, runs, done);
    done[best] = true;
    emit_from(runs[best], next);
  }
}

void ScreenEncoder::Drawing::draw(std::span<const ScreenCell> next, Order order, std::vector<Run> runs) {
  // The nearest order looks through the whole list once per run, up to 360,000 looks for 600 runs.
  // Longer lists go out in the order given.
  constexpr std::size_t most_for_nearest = 600;
  reserve_for(runs);
  if (order == Order::columns) {
    // The sort is stable, so runs that start in the same column still go from top to bottom.
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
  }
  if (order != Order::nearest || runs.size() > most_for_nearest) {
    for (const Run& run : runs) emit_from(run, next);
    return;
  }
  draw_nearest_first(next, runs);
}

// Draws the frame in each order on a copy of this drawing and returns the copy with the lowest
// cost, its output and recorded cells included. This drawing itself stays unchanged, and on a tie
// the earlier order tried is kept, rows first.
ScreenEncoder::Drawing ScreenEncoder::Drawing::cheapest_order(std::span<const ScreenCell> next) const {
  const std::vector<Run> runs = changed_runs(next);
  Drawing cheapest = *this;
  cheapest.draw(next, Order::rows, runs);
  for (const Order order : {Order::columns, Order::nearest}) {
    Drawing other = *this;
    other.draw(next, order, runs);
    if (other.cost() < cheapest.cost()) cheapest = std::move(other);
  }
  return cheapest;
}

}  // namespace corvina::platform
