#pragma once
// The attribute command: the hidden, read-only, system and archive letters of each
// marked file or directory are switched in place on the highlight bar, and Return
// gives the file the letters shown, in one DOS call.
#include "listing/entry_line.h"
#include "ui/layout.h"

namespace corvina {

// Results of edit_row_attributes.
inline constexpr int attributes_set = 0;
inline constexpr int attributes_skipped = 4;
inline constexpr int attributes_stop = -17;

// Edits the letters of row `index`, which has the highlight; the row then shows the
// letters the file has.
int edit_row_attributes(DirView& view, const LayoutPos& pos, const LayoutColors& colors, int index);

// 1 when it went through the marked rows or was stopped, -1 when nothing was marked
// and the highlighted row cannot be marked (a drive or the parent).
int edit_attributes(DirView& view, LayoutPos& pos, const LayoutColors& colors, MarkTotals& totals);

}  // namespace corvina
