#pragma once
// The rename command: each marked file or directory gets its new name typed over
// its name on the highlight bar.
#include "listing/entry_line.h"
#include "ui/layout.h"

namespace corvina {

// 0 when it went through the marked rows or was stopped, -1 when nothing was marked
// and the highlighted row cannot be marked (a drive or the parent).
int rename_files(DirView& view, LayoutPos& pos, const LayoutColors& colors, MarkTotals& totals);

}  // namespace corvina
