#pragma once
// The list window and the path line.
#include "listing/entry_line.h"
#include "ui/layout.h"

namespace corvina {

void draw_path_line(const char* text, int column, int row, int attr);
void clear_path_line(const layout_colors& colors, const layout_pos& pos);
void draw_current_row(const dir_view& view, int row, int column, int attr);
void page_up(dir_view& view, layout_pos& pos, int list_color);
void page_down(dir_view& view, layout_pos& pos, int list_color);
void move_highlight_to(dir_view& view, layout_pos& pos, const layout_colors& colors, int target);
void refill_window(dir_view& view, layout_pos& pos, int list_color);

}  // namespace corvina
