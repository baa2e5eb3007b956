#include "listing/mark_walk.h"

#include <cstring>

#include "listing/list_window.h"
#include "listing/marking.h"
#include "listing/row_facts.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

// At the first marked row: where the highlight goes at the end, found again by
// refill_window through the remembered row.
void set_new_highlight(MarkWalk& walk) {
  int row = walk.view.highlight_index;
  if (walk.rules.done == DoneRows::removed) {
    // The nearest unmarked row at or above: the drive and parent rows, never marked,
    // stop the search at the latest.
    while (row > 0 && listing_row(row)[col_mark] != mark_clear) --row;
  }
  walk.new_highlight = row;
  walk.view.remembered_row = listing_row(row);
}

WalkEnd walk_once(MarkWalk& walk, const WalkStartStep& start, const WalkRowStep& step) {
  walk.processed = 0;
  bool started = false;
  for (int i = 0; i < walk.view.row_count; ++i) {
    EntryLine& row = listing_row(i);
    if (row[col_mark] != mark_set) continue;
    if (!started) {
      started = true;
      set_new_highlight(walk);
      switch (start ? start(walk, i) : WalkStart::go) {
        case WalkStart::go: break;
        case WalkStart::cancel: return WalkEnd::cancelled;
        case WalkStart::stop: walk.stop_index = i; return WalkEnd::stopped;
      }
    }
    if (walk.rules.esc_between_rows && esc_key_waiting()) {
      walk.stop_index = i;
      return WalkEnd::stopped;
    }
    ++walk.processed;
    switch (step(walk, i, row)) {
      case RowEnd::done: break;
      case RowEnd::flagged: set_row_mark(row, mark_failed, walk.totals); break;
      case RowEnd::stop: walk.stop_index = i; return WalkEnd::stopped;
      case RowEnd::done_then_stop: walk.stop_index = i + 1; return WalkEnd::stopped;
    }
  }
  walk.stop_index = walk.view.row_count;
  return WalkEnd::finished;
}

void remove_row(DirView& view, int index) {
  move_listing_rows(index, index + 1, view.row_count - index - 1);
  --view.row_count;
}

// The rows done leave the listing or lose their marks; the flagged ones are marked
// again. The new highlight follows its row when rows above it leave.
void update_listing(MarkWalk& walk) {
  DirView& view = walk.view;
  int stop = walk.stop_index;
  for (int i = 0; i < view.row_count; ++i) {
    EntryLine& row = listing_row(i);
    if (row[col_mark] == mark_failed) {
      set_row_mark(row, mark_set, walk.totals);
    } else if (row[col_mark] == mark_set && i < stop) {
      set_row_mark(row, mark_clear, walk.totals);
      if (walk.rules.done == DoneRows::removed) {
        walk.totals.listing_bytes -= entry_size(row);
        if (i < walk.new_highlight) --walk.new_highlight;
        remove_row(view, i);
        --i;
        --stop;
      }
    }
  }
  walk.stop_index = stop;
}

}  // namespace

WalkEnd walk_marks_in_order(MarkWalk& walk, const WalkStartStep& start, const WalkRowStep& step) {
  for (;;) {
    const WalkEnd end = walk_once(walk, start, step);
    if (end != WalkEnd::finished || walk.processed > 0) return end;
    // Nothing was marked: the highlighted row becomes the only marked row, shown as
    // the main loop shows a row before a command, and the walk runs again.
    if (mark_one(walk.rules.mark_one_mode, walk.view, walk.totals) != 0) return WalkEnd::refused;
    draw_status_panel(walk.colors, walk.pos, walk.totals, walk.view);
    draw_current_row(walk.view, walk.pos.bar_row, walk.pos.list_left, walk.colors.list_color);
  }
}

void hold_highlight_on(MarkWalk& walk, int index) {
  if (index != walk.view.highlight_index) return;
  walk.new_highlight = index;
  walk.view.remembered_row = listing_row(index);
}

void end_mark_walk(MarkWalk& walk, WalkEnd end) {
  if (end == WalkEnd::refused) return;
  DirView& view = walk.view;
  if (end == WalkEnd::stopped || end == WalkEnd::finished) {
    update_listing(walk);
    view.highlight_index = static_cast<std::int16_t>(walk.new_highlight);
    refill_window(view, walk.pos, walk.colors.list_color);
  }
  draw_path_line(view.search_path, walk.pos.list_left, walk.pos.path_row, walk.colors.path_color);
  if (walk.rules.changes_disk) refresh_disk_figures(walk.totals);
  draw_status_panel(walk.colors, walk.pos, walk.totals, view);
}

}  // namespace corvina
