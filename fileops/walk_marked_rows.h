#pragma once
// The walk of the in-place editors (rename, date and time, attributes) over the
// marked rows. Unlike the listing-order walk of delete, copy and move, it starts
// below the highlighted row: the rows below it first, downwards, then the
// highlighted row, then the rows above it, upwards. A command is its edit step on
// top of it:
//
//   const RowWalk rename_walk{rename_title, "rename", mark_any_row, AutoMarkShows::status_panel};
//   int result = walk_marked_rows(view, pos, colors, totals, rename_walk,
//                                 [&](int index, EntryLine& row) { return rename_row(...); });
//
// At each row marked 251 it writes the title on the path line, runs the highlight
// to the row and calls the edit step with the highlight on it. A row done loses its
// mark (with the totals); a row skipped keeps it; a stop ends the walk there. When
// nothing was marked, the highlighted row is marked with mark_one in the command's
// form, the mark is shown, and the walk runs again. At the end the status panel and
// the path line are drawn again; the listing is neither read nor sorted again.
#include <functional>
#include <string_view>

#include "listing/entry_line.h"
#include "ui/layout.h"

namespace corvina {

// What the edit step made of one row.
enum class EditOutcome {
  done,  // the file was changed: the row loses its mark
  skip,  // left unchanged: the row stays marked
  stop,  // the whole command ends here
};

// mark_one's forms.
inline constexpr int mark_any_row = 0;     // refuses drive and parent rows only
inline constexpr int mark_files_only = 1;  // refuses directory rows too

// How the mark that the walk sets itself (nothing was marked) is shown before the
// row is edited.
enum class AutoMarkShows {
  status_panel,     // the status panel is drawn again
  highlighted_row,  // the highlighted row is written again in list_color
};

// The command's part of the walk.
struct RowWalk {
  std::string_view title;       // written on the path line before each row
  std::string_view help_topic;  // help_topic for the whole command
  int mark_one_mode;            // mark_any_row or mark_files_only
  AutoMarkShows auto_mark;
};

// The edit step gets the row's index and the row; the highlight is on it.
using EditStep = std::function<EditOutcome(int index, EntryLine& row)>;

// 0 when the walk went through the marked rows or was stopped; -1 when nothing was
// marked and mark_one refused the highlighted row (it has beeped).
int walk_marked_rows(DirView& view, LayoutPos& pos, const LayoutColors& colors, MarkTotals& totals,
                     const RowWalk& walk, const EditStep& step);

// What Esc ending an edit means: Ctrl+Esc (Esc with Ctrl alone held) stops the
// command, a plain Esc skips the row.
EditOutcome esc_outcome();

}  // namespace corvina
