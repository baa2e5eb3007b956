// Reading, sorting and drawing the listing of the directory shown.
#include <cstdio>
#include <string>

#include "browser/browser.h"
#include "errors/messages.h"
#include "listing/list_window.h"
#include "listing/marking.h"
#include "listing/sort.h"
#include "platform/machine.h"
#include "common/work_regions.h"
#include "ui/key_panel.h"
#include "ui/primitives.h"

namespace corvina {

// Drives count from 0 for A, so 2 gives "C:". The number and the text are set together, and
// build_search_path must run afterwards for the path to follow.
void set_shown_drive(BrowserState& state, int drive) {
  state.cur_drive = static_cast<std::int16_t>(drive);
  state.drive_str[0] = static_cast<char>('A' + drive);
  state.drive_str[1] = ':';
  state.drive_str[2] = '\0';
}

// cur_dir has no leading backslash and is empty for the root. On C: with "*.*", an empty cur_dir
// gives "C:\*.*" and "TOOLS" gives "C:\TOOLS\*.*". A longer path is cut to the size of
// search_path.
void build_search_path(BrowserState& state) {
  DirView& view = state.view;
  const char* separator = state.cur_dir.empty() ? "" : "\\";
  std::snprintf(view.search_path, sizeof view.search_path, "%s\\%s%s%s", state.drive_str,
                state.cur_dir.c_str(), separator, view.file_spec);
}

// The drive is set first because the path is built from it; the filespec in the view is kept and
// goes into the new path.
void take_current_place(BrowserState& state) {
  auto& dos = platform::machine().dos;
  set_shown_drive(state, dos.current_drive());
  std::string dir;
  dos.current_directory(0, dir);
  state.cur_dir = dir;
  build_search_path(state);
}

CommandEnd reload_listing(BrowserState& state) {
  DirView& view = state.view;
  MarkTotals& totals = state.totals;
  set_text_attr(state.colors.list_color);
  // The old listing's counts and marks are dropped before the read, so marks do not survive a
  // reload.
  view.highlight_index = 0;
  view.row_count = 0;
  view.first_sortable = 0;
  totals.marked_count = 0;
  totals.listing_bytes = 0;
  totals.marked_bytes = 0;
  const int frame = state.colors.popup_frame_color;
  const int text = state.colors.popup_text_color;
  // Only this result ends the browser's run; after any other the listing is sorted and drawn.
  if (read_directory(view, totals, frame, text) == -17) {
    message_dialog(msg_read_aborted, frame, text, respond_any_key);
    state.result = -1;
    return CommandEnd::leave;
  }
  // The rows of a larger listing read before are not kept in memory. Handing their
  // pages back takes longer than drawing the new listing, so it waits until that is
  // on the screen.
  platform::Machine& m = platform::machine();
  // The block and the offset just past the last row are worked out now and copied, since the job
  // runs later. With 100 rows the tail starts 100 entry lines after rows_offset.
  m.keyboard.when_idle([&m, block = program().listing_buffer,
                        from = rows_offset + sizeof(EntryLine) * static_cast<std::size_t>(view.row_count)] {
    m.runtime.far_release_tail(block, from);
  });
  // The disk figures come before resort_listing, which draws the status panel from these totals.
  refresh_disk_figures(totals);
  resort_listing(state);
  return CommandEnd::next_key;
}

void resort_listing(BrowserState& state) {
  sort_listing(state.view, state.totals);
  draw_status_panel(state.colors, state.pos, state.totals, state.view);
  redraw_from_top(state);
}

void redraw_highlight(const BrowserState& state) {
  draw_current_row(state.view, state.pos.bar_row, state.pos.list_left, state.colors.bar_color);
}

void redraw_from_top(BrowserState& state) {
  LayoutPos& pos = state.pos;
  draw_path_line(state.view.search_path, pos.list_left, pos.path_row, state.colors.path_color);
  set_text_attr(state.colors.list_color);
  for (int row = pos.list_top; row <= pos.list_bottom; ++row) {
    write_window_line(state.view, pos, row - pos.list_top, row);
  }
  // highlight_index and bar_row must change together: one names the row in the listing, the other
  // its screen line, and redraw_highlight uses both.
  state.view.highlight_index = 0;
  pos.bar_row = pos.list_top;
  redraw_highlight(state);
  draw_key_panel(pos, state.colors, state.key_page);
  place_cursor(0, 0);
}

}  // namespace corvina
