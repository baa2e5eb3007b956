#pragma once
// The walk over the marked rows in listing order that the delete, copy, move, view
// and print commands share. A command is its per-row step on top of it:
//
//   MarkWalk walk{state.view, state.pos, state.colors, state.totals, delete_walk};
//   const WalkEnd end = walk_marks_in_order(walk, confirm_delete, delete_one_row);
//   end_mark_walk(walk, end);  // then the browser redraws the highlight
//
// The walk visits every row marked 251 from row 0 on. At the first one it sets the
// new highlight and `remembered_row`, then calls the start step (a confirmation, a
// target to enter), which may cancel the command or stop the walk. Before each row
// it tests for a waiting Esc (where the rules say so), counts the row as processed
// and calls the row step. A row the step flags gets 42 and keeps it until the end;
// a stop ends the walk at that row (the stop index). When nothing was marked, the
// walk marks the highlighted row with mark_one, shows it as the main loop would,
// and walks again; a row mark_one refuses ends the walk (it has beeped).
//
// end_mark_walk brings the listing up to date without reading the disk: the rows
// done (still 251, below the stop index) are removed or unmarked as the rules say,
// with the totals; every 42 is 251 again; the highlight goes to the new highlight
// and the window is refilled; then the path line, the disk figures (for a command
// that changes the disk) and the status panel are drawn again.
#include <functional>

#include "listing/entry_line.h"
#include "ui/layout.h"

namespace corvina {

// What becomes of the rows a walk has done.
enum class DoneRows { removed, unmarked };

struct WalkRules {
  int mark_one_mode;      // when nothing is marked: 0, directories too (delete); 1, files only
  bool esc_between_rows;  // a waiting Esc stops the walk before the next row
  DoneRows done;         // removed (delete, move) or unmarked (copy, view, print)
  bool changes_disk;      // the disk figures are read again at the end
};

// The new highlight follows from `done`: for commands that remove their rows it is
// the nearest unmarked row at or above the highlighted one, else that row itself.
inline constexpr WalkRules delete_walk{0, true, DoneRows::removed, true};
inline constexpr WalkRules copy_walk{1, true, DoneRows::unmarked, true};
inline constexpr WalkRules move_walk{1, true, DoneRows::removed, true};
inline constexpr WalkRules view_walk{1, false, DoneRows::unmarked, false};
inline constexpr WalkRules print_walk{1, false, DoneRows::unmarked, false};

// What the start step makes of the first marked row: go on with it, stop the walk
// there (the listing is brought up to date with nothing done), or cancel the
// command (the listing stays as it is).
enum class WalkStart { go, stop, cancel };

// What the row step made of one marked row.
enum class RowEnd {
  done,            // kept at 251 until the end of the walk, then removed or unmarked
  flagged,         // failed or skipped: 42 now, 251 again at the end; the walk goes on
  stop,            // the walk stops at this row: it and the rows after it stay marked
  done_then_stop,  // this row is done and the walk stops after it
};

enum class WalkEnd {
  refused,    // nothing was marked and mark_one refused the highlighted row
  cancelled,  // the start step cancelled the command
  stopped,    // Esc, or a stop of the start step or of a row step
  finished,   // every marked row was taken up
};

// One walk: the records it works on, its rules, and the per-command values.
struct MarkWalk {
  DirView& view;
  LayoutPos& pos;
  const LayoutColors& colors;
  MarkTotals& totals;
  WalkRules rules;
  int processed = 0;      // marked rows taken up; 0 means nothing was marked
  int stop_index = 0;     // the first row the walk did not reach; row_count when it went through
  int new_highlight = 0;  // the row the highlight takes at the end
};

// The start step may be empty (view, print). The row step gets the row's index and
// the row; it may call hold_highlight_on.
using WalkStartStep = std::function<WalkStart(MarkWalk& walk, int index)>;
using WalkRowStep = std::function<RowEnd(MarkWalk& walk, int index, EntryLine& row)>;

WalkEnd walk_marks_in_order(MarkWalk& walk, const WalkStartStep& start, const WalkRowStep& step);

// A row that failed while the highlight stood on it keeps the highlight: when
// `index` is the highlighted row, it becomes the new highlight and the remembered row.
void hold_highlight_on(MarkWalk& walk, int index);

// The end of the command after the walk (see above); nothing after `refused`.
void end_mark_walk(MarkWalk& walk, WalkEnd end);

}  // namespace corvina
