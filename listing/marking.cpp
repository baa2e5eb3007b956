// Marking rows and the totals of the marks.
#include "listing/marking.h"

#include "listing/list_window.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

// After a change of marks: the panel, then the window around the highlighted entry.
void redraw_marks(const layout_colors& colors, layout_pos& pos, dir_view& view,
                  const mark_totals& totals) {
  draw_status_panel(colors, pos, totals, view);
  view.remembered_row = listing_row(view.highlight_index);
  refill_window(view, pos, colors.list_color);
}

}  // namespace

void mark_all(const layout_colors& colors, layout_pos& pos, dir_view& view, mark_totals& totals) {
  for (int i = 0; i < view.row_count; ++i) {
    entry_line& row = listing_row(i);
    if (!row_is_file(row) || row[col_mark] == mark_set) continue;
    row[col_mark] = mark_set;
    totals.marked_bytes += entry_size(row);
    ++totals.marked_count;
  }
  redraw_marks(colors, pos, view, totals);
}

void unmark_all(const layout_colors& colors, layout_pos& pos, dir_view& view, mark_totals& totals) {
  for (int i = 0; i < view.row_count; ++i) listing_row(i)[col_mark] = mark_clear;
  totals.marked_bytes = 0;
  totals.marked_count = 0;
  redraw_marks(colors, pos, view, totals);
}

int mark_one(int mode, dir_view& view, mark_totals& totals) {
  entry_line& row = listing_row(view.highlight_index);
  if (row_is_drive(row) || row_is_parent(row) || (mode == 1 && row_is_dir(row))) {
    beep();
    return -1;
  }
  // A row already marked is counted once.
  if (row[col_mark] != mark_set) {
    row[col_mark] = mark_set;
    ++totals.marked_count;
    totals.marked_bytes += entry_size(row);
  }
  return 0;
}

}  // namespace corvina
