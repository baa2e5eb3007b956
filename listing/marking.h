#pragma once
// Marking and the status panel.
#include "listing/entry_line.h"
#include "platform/dos/dos_types.h"
#include "ui/layout.h"

namespace corvina {

// Gives a row the mark `mark` (mark_set, mark_clear, or mark_failed while a command
// runs) and keeps marked_count and marked_bytes with it, a flagged row counting as
// marked; false, and nothing changed, when the row shows the mark already. Every
// mark is set, flagged and cleared here.
bool set_row_mark(EntryLine& row, char mark, MarkTotals& totals);

void mark_all(const LayoutColors& colors, LayoutPos& pos, DirView& view, MarkTotals& totals);
void unmark_all(const LayoutColors& colors, LayoutPos& pos, DirView& view, MarkTotals& totals);
int mark_one(int mode, DirView& view, MarkTotals& totals);  // 0, or -1 after a beep
void refresh_disk_figures(MarkTotals& totals);
void format_amount(double value, char* text);  // text holds at least 12 characters
void draw_status_panel(const LayoutColors& colors, const LayoutPos& pos,
                       const MarkTotals& totals, const DirView& view);

// When DOS cannot report the free space of the drive, the three disk figures hold
// this value and the panel shows "unknown" for them.
inline constexpr double disk_figure_unknown = -1;
bool disk_figures_known(const MarkTotals& totals);

// The disk figures from what DOS reports about the drive, as `df` shows them: the
// space in use is what is not free (blocks kept for the host's superuser count as
// free, not as used), the free space what the user can still write.
void set_disk_figures(MarkTotals& totals, const platform::DiskFree& disk);

}  // namespace corvina
