// The list window: the rows between list_top and list_bottom, one highlighted on
// bar_row, tied by: the row on screen line y is highlight_index - (bar_row - y).
#include "listing/list_window.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ui/primitives.h"

namespace corvina {

namespace {

constexpr std::string_view blank_line = "                                              ";
static_assert(blank_line.size() == visible_width);

// The visible part of a row: its first 46 characters, or fewer before a NUL.
std::string_view visible_text(const EntryLine& row) {
  return {row.data(), ::strnlen(row.data(), visible_width)};
}

void unmark_bar(const DirView& view, const LayoutPos& pos, const LayoutColors& colors) {
  draw_current_row(view, pos.bar_row, pos.list_left, colors.list_color);
}

void mark_bar(const DirView& view, const LayoutPos& pos, const LayoutColors& colors) {
  draw_current_row(view, pos.bar_row, pos.list_left, colors.bar_color);
}

// The columns by which refill_window finds the remembered entry again: the blank
// before the name, the name, the blank after it and the first place of the size.
bool same_entry(const EntryLine& a, const EntryLine& b) {
  return std::memcmp(a.data() + 1, b.data() + 1, 15) == 0;
}

// The screen is shown only when the program waits for a key, so a run of the bar
// over thousands of rows needs only its last window-height steps: they write every
// line of the window, which then ends exactly as after the whole run.
void skip_unseen_steps(DirView& view, int target, int height) {
  if (view.highlight_index < target - height) {
    view.highlight_index = static_cast<std::int16_t>(target - height);
  } else if (view.highlight_index > target + height) {
    view.highlight_index = static_cast<std::int16_t>(target + height);
  }
}

}  // namespace

int window_height(const LayoutPos& pos) { return pos.list_bottom - pos.list_top + 1; }

void write_window_line(const DirView& view, const LayoutPos& pos, int index, int line) {
  place_cursor(pos.list_left, line);
  write_text(index >= 0 && index < view.row_count ? visible_text(listing_row(index)) : blank_line);
}

void scroll_window(const LayoutPos& pos, int function, int list_color) {
  scroll_lines(function, pos.list_top - 1, pos.list_bottom - 1, pos.list_left, pos.list_right,
               list_color);
}

void draw_path_line(const char* text, int column, int row, int attr) {
  constexpr std::size_t shown = 44;
  std::string_view path(text);
  if (path.size() > shown) path = path.substr(path.size() - shown);
  set_text_attr(attr);
  place_cursor(column, row);
  // A blank, the path verbatim, blanks to 46 places.
  write_text(" ");
  write_text(path);
  write_text(blank_line.substr(0, visible_width - 1 - path.size()));
}

void clear_path_line(const LayoutColors& colors, const LayoutPos& pos) {
  set_text_attr(colors.path_color);
  place_cursor(pos.list_left + 1, pos.path_row);
  write_text(blank_line.substr(0, visible_width - 1));
  place_cursor(pos.list_left + 1, pos.path_row);
}

void draw_current_row(const DirView& view, int row, int column, int attr) {
  set_text_attr(attr);
  place_cursor(column, row);
  if (view.highlight_index >= 0 && view.highlight_index < view.row_count) {
    write_text(visible_text(listing_row(view.highlight_index)));
  }
  place_cursor(0, 0);
}

void page_up(DirView& view, LayoutPos& pos, int list_color) {
  if (pos.bar_row > pos.list_top) {
    view.highlight_index -= pos.bar_row - pos.list_top;
    pos.bar_row = pos.list_top;
    return;
  }
  if (view.highlight_index <= 0) return;
  set_text_attr(list_color);
  const int target = view.highlight_index - window_height(pos);
  while (view.highlight_index > target && view.highlight_index > 0) {
    --view.highlight_index;
    scroll_window(pos, bios_scroll_down, list_color);
    write_window_line(view, pos, view.highlight_index, pos.bar_row);
  }
}

void page_down(DirView& view, LayoutPos& pos, int list_color) {
  if (pos.bar_row < pos.list_bottom) {
    while (pos.bar_row < pos.list_bottom && view.highlight_index < view.row_count - 1) {
      ++pos.bar_row;
      ++view.highlight_index;
    }
    return;
  }
  set_text_attr(list_color);
  const int target = view.highlight_index + window_height(pos);
  while (view.highlight_index < target && view.highlight_index < view.row_count - 1) {
    ++view.highlight_index;
    scroll_window(pos, bios_scroll_up, list_color);
    write_window_line(view, pos, view.highlight_index, pos.bar_row);
  }
}

void move_highlight_to(DirView& view, LayoutPos& pos, const LayoutColors& colors, int target) {
  // A target outside the listing stops at its first or last row.
  target = std::clamp(target, 0, std::max(view.row_count - 1, 0));
  if (target < view.highlight_index) {
    while (pos.bar_row > pos.list_top && view.highlight_index > target) {
      unmark_bar(view, pos, colors);
      --pos.bar_row;
      --view.highlight_index;
      mark_bar(view, pos, colors);
    }
    skip_unseen_steps(view, target, window_height(pos));
    while (view.highlight_index > target) {
      unmark_bar(view, pos, colors);
      scroll_window(pos, bios_scroll_down, colors.list_color);
      --view.highlight_index;
      mark_bar(view, pos, colors);
    }
  } else if (target > view.highlight_index) {
    while (pos.bar_row < pos.list_bottom && view.highlight_index < target) {
      unmark_bar(view, pos, colors);
      ++pos.bar_row;
      ++view.highlight_index;
      mark_bar(view, pos, colors);
    }
    skip_unseen_steps(view, target, window_height(pos));
    while (view.highlight_index < target) {
      unmark_bar(view, pos, colors);
      scroll_window(pos, bios_scroll_up, colors.list_color);
      ++view.highlight_index;
      mark_bar(view, pos, colors);
    }
  } else {
    mark_bar(view, pos, colors);
  }
}

void refill_window(DirView& view, LayoutPos& pos, int list_color) {
  const int height = window_height(pos);
  int top = view.highlight_index - (pos.bar_row - pos.list_top);
  if (top < 0) {
    top = 0;
  } else if (top >= view.row_count) {
    top -= height;  // rows were removed under the window
  }
  if (view.row_count - top < height) top = view.row_count - height;
  top = std::max(top, 0);

  view.highlight_index = static_cast<std::int16_t>(top);
  pos.bar_row = pos.list_top;
  set_text_attr(list_color);
  for (int line = pos.list_top; line <= pos.list_bottom; ++line) {
    const int index = top + (line - pos.list_top);
    write_window_line(view, pos, index, line);
    if (index < view.row_count && same_entry(listing_row(index), view.remembered_row)) {
      view.highlight_index = static_cast<std::int16_t>(index);
      pos.bar_row = static_cast<std::int16_t>(line);
    }
  }
}

}  // namespace corvina
