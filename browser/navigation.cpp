/*
 * Moves the highlight through the listing by keeping two positions in step: the row index in the
 * view and the screen line of the bar. Handlers change these positions and scroll or rewrite list
 * lines, but leave painting the bar to the redraw that browse_keys makes before the next key.
 */
#include "browser/navigation.h"

#include "browser/browser.h"
#include "listing/list_window.h"
#include "platform/bios/key_table.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

// Name column, or the extension while the listing is sorted by extension.
constexpr int name_column = 2;
constexpr int extension_column = 11;

}  // namespace

CommandEnd highlight_down(BrowserState& state, std::uint16_t) {
  DirView& view = state.view;
  LayoutPos& pos = state.pos;
  // With no rows this compares against -1, so an empty listing also stops here.
  if (view.highlight_index >= view.row_count - 1) return CommandEnd::next_key;
  if (pos.bar_row < pos.list_bottom) {
    ++pos.bar_row;
  } else {
    // At the bottom line the bar stays put and the rows move under it; only the index advances.
    scroll_window(pos, bios_scroll_up, state.colors.list_color);
  }
  ++view.highlight_index;
  return CommandEnd::next_key;
}

CommandEnd highlight_up(BrowserState& state, std::uint16_t) {
  DirView& view = state.view;
  LayoutPos& pos = state.pos;
  if (pos.bar_row > pos.list_top) {
    --pos.bar_row;
    --view.highlight_index;
  } else if (view.highlight_index > 0) {
    scroll_window(pos, bios_scroll_down, state.colors.list_color);
    --view.highlight_index;
  }
  return CommandEnd::next_key;
}

CommandEnd page_up_key(BrowserState& state, std::uint16_t) {
  page_up(state.view, state.pos, state.colors.list_color);
  return CommandEnd::next_key;
}

CommandEnd page_down_key(BrowserState& state, std::uint16_t) {
  page_down(state.view, state.pos, state.colors.list_color);
  return CommandEnd::next_key;
}

CommandEnd show_first_row(BrowserState& state, std::uint16_t) {
  redraw_from_top(state);
  return CommandEnd::next_key;
}

CommandEnd show_last_rows(BrowserState& state, std::uint16_t code) {
  DirView& view = state.view;
  LayoutPos& pos = state.pos;
  const int height = window_height(pos);
  if (view.row_count <= height) return page_down_key(state, code);
  // With 100 rows and 20 lines, the top line gets index 80 and the loop ends on the bottom line at
  // index 99.
  view.highlight_index = static_cast<std::int16_t>(view.row_count - height);
  pos.bar_row = pos.list_top;
  set_text_attr(state.colors.list_color);
  // The last row is written by the highlight redraw, on the bottom line.
  while (pos.bar_row < pos.list_bottom) {
    write_window_line(view, pos, view.highlight_index, pos.bar_row);
    ++pos.bar_row;
    ++view.highlight_index;
  }
  return CommandEnd::next_key;
}

CommandEnd letter_search(BrowserState& state, std::uint16_t code) {
  int letter = platform::char_of(code);
  if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
  if (letter < 'A' || letter > 'Z') return CommandEnd::next_key;
  DirView& view = state.view;
  const bool by_extension = state.totals.sort_order == sort_ext;
  const int column = by_extension ? extension_column : name_column;
  // The search starts below the highlight and does not wrap, so pressing a letter again steps to
  // the next match.
  int first = view.highlight_index + 1;
  // In extension order the rows before first_sortable are skipped: with the highlight on 0 and
  // first_sortable 2, the search starts at 2.
  if (by_extension && first < view.first_sortable) first = view.first_sortable;
  for (int i = first; i < view.row_count; ++i) {
    if (static_cast<unsigned char>(listing_row(i)[column]) == letter) {
      move_highlight_to(view, state.pos, state.colors, i);
      break;
    }
  }
  return CommandEnd::next_key;
}

}  // namespace corvina
