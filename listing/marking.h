#pragma once
// Marking and the status panel.
#include "listing/entry_line.h"
#include "ui/layout.h"

namespace corvina {

void mark_all(const layout_colors& colors, layout_pos& pos, dir_view& view, mark_totals& totals);
void unmark_all(const layout_colors& colors, layout_pos& pos, dir_view& view, mark_totals& totals);
int mark_one(int mode, dir_view& view, mark_totals& totals);  // 0, or -1 after a beep
void refresh_disk_figures(mark_totals& totals);
void format_amount(double value, char* text);  // text holds at least 12 characters
void draw_status_panel(const layout_colors& colors, const layout_pos& pos,
                       const mark_totals& totals, const dir_view& view);

}  // namespace corvina
