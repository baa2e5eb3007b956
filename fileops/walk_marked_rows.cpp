#include "fileops/walk_marked_rows.h"

#include <string>

#include "listing/list_window.h"
#include "listing/marking.h"
#include "common/program_values.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

// The BIOS shift byte with Ctrl alone held.
constexpr int shift_ctrl_alone = 4;

enum class PassEnd { went_through, stopped };

// Edits one marked row: the title, the highlight on the row, the step.
PassEnd edit_marked_row(DirView& view, LayoutPos& pos, const LayoutColors& colors, MarkTotals& totals,
                         const RowWalk& walk, const EditStep& step, int index) {
  clear_path_line(colors, pos);
  write_text(walk.title);
  move_highlight_to(view, pos, colors, index);
  EntryLine& row = listing_row(index);
  switch (step(index, row)) {
    case EditOutcome::done: set_row_mark(row, mark_clear, totals); break;
    case EditOutcome::skip: break;
    case EditOutcome::stop: return PassEnd::stopped;
  }
  return PassEnd::went_through;
}

// One pass over the rows: below the highlight downwards, then from the highlighted
// row upwards. The highlighted row is visited also when it is row 0, so that a row
// the walk marked itself is always reached. `processed` counts the marked rows.
PassEnd walk_once(DirView& view, LayoutPos& pos, const LayoutColors& colors, MarkTotals& totals,
                   const RowWalk& walk, const EditStep& step, int& processed) {
  const int start = view.highlight_index;
  auto visit = [&](int index) {
    if (listing_row(index)[col_mark] != mark_set) return PassEnd::went_through;
    ++processed;
    return edit_marked_row(view, pos, colors, totals, walk, step, index);
  };
  for (int i = start + 1; i < view.row_count; ++i) {
    if (visit(i) == PassEnd::stopped) return PassEnd::stopped;
  }
  for (int i = start; i >= 0; --i) {
    if (visit(i) == PassEnd::stopped) return PassEnd::stopped;
  }
  return PassEnd::went_through;
}

void show_auto_mark(const DirView& view, const LayoutPos& pos, const LayoutColors& colors,
                    const MarkTotals& totals, AutoMarkShows how) {
  if (how == AutoMarkShows::status_panel) {
    draw_status_panel(colors, pos, totals, view);
  } else {
    draw_current_row(view, pos.bar_row, pos.list_left, colors.list_color);
  }
}

void end_walk(const DirView& view, const LayoutPos& pos, const LayoutColors& colors, const MarkTotals& totals) {
  draw_status_panel(colors, pos, totals, view);
  draw_path_line(view.search_path, pos.list_left, pos.path_row, colors.path_color);
}

}  // namespace

int walk_marked_rows(DirView& view, LayoutPos& pos, const LayoutColors& colors, MarkTotals& totals,
                     const RowWalk& walk, const EditStep& step) {
  for (;;) {
    program().help_topic = std::string(walk.help_topic);
    int processed = 0;
    const PassEnd end = walk_once(view, pos, colors, totals, walk, step, processed);
    if (end == PassEnd::stopped || processed > 0) break;
    // Nothing was marked: the highlighted row becomes the only marked row.
    if (mark_one(walk.mark_one_mode, view, totals) != 0) {
      end_walk(view, pos, colors, totals);
      return -1;
    }
    show_auto_mark(view, pos, colors, totals, walk.auto_mark);
  }
  end_walk(view, pos, colors, totals);
  return 0;
}

EditOutcome esc_outcome() { return shift_state() == shift_ctrl_alone ? EditOutcome::stop : EditOutcome::skip; }

}  // namespace corvina
