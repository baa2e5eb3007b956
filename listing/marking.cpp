// Marking rows and the totals of the marks.
#include "listing/marking.h"

#include "listing/list_window.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

// After a change of marks: the panel, then the window around the highlighted entry.
void redraw_marks(const LayoutColors& colors, LayoutPos& pos, DirView& view,
                  const MarkTotals& totals) {
  draw_status_panel(colors, pos, totals, view);
  view.remembered_row = listing_row(view.highlight_index);
  refill_window(view, pos, colors.list_color);
}

}  // namespace

bool set_row_mark(EntryLine& row, char mark, MarkTotals& totals) {
  if (row[col_mark] == mark) return false;
  // A row flagged while a command runs is still a marked row.
  auto counted = [](char c) { return c == mark_set || c == mark_failed; };
  const bool was_counted = counted(row[col_mark]);
  const bool is_counted = counted(mark);
  row[col_mark] = mark;
  if (is_counted && !was_counted) {
    ++totals.marked_count;
    totals.marked_bytes += entry_size(row);
  } else if (was_counted && !is_counted && totals.marked_count > 0) {
    --totals.marked_count;
    totals.marked_bytes -= entry_size(row);
  }
  return true;
}

void mark_all(const LayoutColors& colors, LayoutPos& pos, DirView& view, MarkTotals& totals) {
  // Rows already marked are left as they are, so the totals count each row once.
  for (int i = 0; i < view.row_count; ++i) {
    EntryLine& row = listing_row(i);
    if (row_is_file(row)) set_row_mark(row, mark_set, totals);
  }
  redraw_marks(colors, pos, view, totals);
}

void unmark_all(const LayoutColors& colors, LayoutPos& pos, DirView& view, MarkTotals& totals) {
  for (int i = 0; i < view.row_count; ++i) set_row_mark(listing_row(i), mark_clear, totals);
  // Nothing stays marked, whatever the totals said.
  totals.marked_bytes = 0;
  totals.marked_count = 0;
  redraw_marks(colors, pos, view, totals);
}

int mark_one(int mode, DirView& view, MarkTotals& totals) {
  EntryLine& row = listing_row(view.highlight_index);
  if (row_is_drive(row) || row_is_parent(row) || (mode == 1 && row_is_dir(row))) {
    beep();
    return -1;
  }
  set_row_mark(row, mark_set, totals);  // a row already marked is counted once
  return 0;
}

}  // namespace corvina
