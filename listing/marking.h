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
bool set_row_mark(entry_line& row, char mark, mark_totals& totals);

void mark_all(const layout_colors& colors, layout_pos& pos, dir_view& view, mark_totals& totals);
void unmark_all(const layout_colors& colors, layout_pos& pos, dir_view& view, mark_totals& totals);
int mark_one(int mode, dir_view& view, mark_totals& totals);  // 0, or -1 after a beep
void refresh_disk_figures(mark_totals& totals);
void format_amount(double value, char* text);  // text holds at least 12 characters
void draw_status_panel(const layout_colors& colors, const layout_pos& pos,
                       const mark_totals& totals, const dir_view& view);

// When DOS cannot report the free space of the drive, the three disk figures hold
// this value and the panel shows "unknown" for them.
inline constexpr double disk_figure_unknown = -1;
bool disk_figures_known(const mark_totals& totals);

// The disk figures from what DOS reports about the drive, as `df` shows them: the
// space in use is what is not free (blocks kept for the host's superuser count as
// free, not as used), the free space what the user can still write.
void set_disk_figures(mark_totals& totals, const platform::DiskFree& disk);

}  // namespace corvina
