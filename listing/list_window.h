#pragma once
// The list window and the path line.
#include "listing/entry_line.h"
#include "ui/layout.h"

namespace corvina {

void draw_path_line(const char* text, int column, int row, int attr);
void clear_path_line(const LayoutColors& colors, const LayoutPos& pos);
void draw_current_row(const DirView& view, int row, int column, int attr);
void page_up(DirView& view, LayoutPos& pos, int list_color);
void page_down(DirView& view, LayoutPos& pos, int list_color);
void move_highlight_to(DirView& view, LayoutPos& pos, const LayoutColors& colors, int target);
void refill_window(DirView& view, LayoutPos& pos, int list_color);

// Pieces of the window that the browser's own moves use too.
int window_height(const LayoutPos& pos);
// Writes row `index` (46 blanks when there is none) at the start of screen line
// `line`, in the text attribute already set.
void write_window_line(const DirView& view, const LayoutPos& pos, int index, int line);
// Scrolls the window by one line (bios_scroll_up or bios_scroll_down); the new line is
// blank in list_color.
void scroll_window(const LayoutPos& pos, int function, int list_color);

}  // namespace corvina
