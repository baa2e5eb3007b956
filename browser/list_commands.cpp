/*
 * Carries out the keys that mark, sort and switch settings around a listing already in memory. The
 * handlers work on the shared BrowserState, redraw what they affect and return a CommandEnd that
 * tells the caller how to go on. The single-row mark keys share set_mark_and_advance, and the sort
 * keys share one table. Returning to the order as read is the exception: it goes through
 * reload_listing and reads the directory again.
 */
#include "browser/list_commands.h"

#include <array>

#include "browser/browser.h"
#include "errors/messages.h"
#include "listing/marking.h"
#include "platform/bios/key_table.h"
#include "platform/machine.h"
#include "ui/key_panel.h"
#include "ui/primitives.h"
#include "view/help.h"

namespace corvina {

namespace {

// Sort order of each sort key.
struct SortKey {
  std::uint16_t code;
  std::int16_t order;
};
constexpr std::array<SortKey, 5> sort_keys{{
    {platform::key_code("F5"), sort_size},
    {platform::key_code("F6"), sort_ext},
    {platform::key_code("F7"), sort_time},
    {platform::key_code("F8"), sort_date},
    {platform::key_code("F9"), sort_alpha},
}};

// Ctrl and Alt down, no Shift, no lock and no Insert state.
constexpr int ctrl_and_alt_only = 12;

// Sets or clears the mark of the highlighted file row and keeps the totals; drive,
// parent and directory rows only beep. Then the bar moves on as for Down.
CommandEnd set_mark_and_advance(BrowserState& state, char mark) {
  EntryLine& row = listing_row(state.view.highlight_index);
  if (row_is_drive(row) || row_is_parent(row) || row_is_dir(row)) {
    beep();
    // The bar stays where it is on a row that cannot be marked here; only a file row gives
    // as_down.
    return CommandEnd::next_key;
  }
  // The panel is redrawn only when set_row_mark returns true, but the bar moves on in either case.
  if (set_row_mark(row, mark, state.totals)) {
    draw_status_panel(state.colors, state.pos, state.totals, state.view);
  }
  return CommandEnd::as_down;
}

}  // namespace

CommandEnd mark_and_advance(BrowserState& state, std::uint16_t) {
  return set_mark_and_advance(state, mark_set);
}

CommandEnd unmark_and_advance(BrowserState& state, std::uint16_t) {
  return set_mark_and_advance(state, mark_clear);
}

CommandEnd mark_every_file(BrowserState& state, std::uint16_t) {
  mark_all(state.colors, state.pos, state.view, state.totals);
  return CommandEnd::next_key;
}

CommandEnd unmark_every_file(BrowserState& state, std::uint16_t) {
  unmark_all(state.colors, state.pos, state.view, state.totals);
  return CommandEnd::next_key;
}

CommandEnd sort_by_key(BrowserState& state, std::uint16_t code) {
  for (const SortKey& key : sort_keys) {
    if (key.code == code) {
      state.totals.sort_order = key.order;
      // Sorting also puts the highlight back on the first row, because resort_listing ends in
      // redraw_from_top.
      resort_listing(state);
      break;
    }
  }
  return CommandEnd::next_key;
}

CommandEnd sort_as_read(BrowserState& state, std::uint16_t) {
  // Sorting rearranges the rows in memory, so the order as read has to come from a fresh read.
  // That read also resets the mark totals.
  state.totals.sort_order = sort_none;
  return reload_listing(state);
}

CommandEnd switch_verify(BrowserState& state, std::uint16_t) {
  // On key page 1 this key only turns to page 2. From page 1 with verify off, the first press
  // shows page 2 and the second turns verify on.
  if (state.key_page == 1) {
    state.key_page = 2;
  } else {
    std::uint8_t& verify = program().verify_pref;
    // Any value other than 1 counts as off and becomes 1; DOS is then given the same setting.
    verify = verify == 1 ? 0 : 1;
    platform::machine().dos.set_verify(verify == 1);
  }
  draw_key_panel(state.pos, state.colors, state.key_page);
  return CommandEnd::next_key;
}

CommandEnd turn_key_page(BrowserState& state, std::uint16_t) {
  state.key_page = state.key_page == 1 ? 2 : 1;
  draw_key_panel(state.pos, state.colors, state.key_page);
  return CommandEnd::next_key;
}

CommandEnd help_key(BrowserState&, std::uint16_t) {
  show_help();
  return CommandEnd::next_key;
}

CommandEnd show_release(BrowserState& state, std::uint16_t) {
  // The whole shift state is compared, not single bits, so one further bit set makes the key do
  // nothing.
  if (shift_state() == ctrl_and_alt_only) {
    message_dialog(msg_release_number, state.colors.popup_frame_color,
                   state.colors.popup_text_color, respond_any_key);
  }
  return CommandEnd::next_key;
}

}  // namespace corvina
