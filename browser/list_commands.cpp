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
struct sort_key {
  std::uint16_t code;
  std::int16_t order;
};
constexpr std::array<sort_key, 5> sort_keys{{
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
command_end set_mark_and_advance(browser_state& state, char mark) {
  entry_line& row = listing_row(state.view.highlight_index);
  if (row_is_drive(row) || row_is_parent(row) || row_is_dir(row)) {
    beep();
    return command_end::next_key;
  }
  if (set_row_mark(row, mark, state.totals)) {
    draw_status_panel(state.colors, state.pos, state.totals, state.view);
  }
  return command_end::as_down;
}

}  // namespace

command_end mark_and_advance(browser_state& state, std::uint16_t) {
  return set_mark_and_advance(state, mark_set);
}

command_end unmark_and_advance(browser_state& state, std::uint16_t) {
  return set_mark_and_advance(state, mark_clear);
}

command_end mark_every_file(browser_state& state, std::uint16_t) {
  mark_all(state.colors, state.pos, state.view, state.totals);
  return command_end::next_key;
}

command_end unmark_every_file(browser_state& state, std::uint16_t) {
  unmark_all(state.colors, state.pos, state.view, state.totals);
  return command_end::next_key;
}

command_end sort_by_key(browser_state& state, std::uint16_t code) {
  for (const sort_key& key : sort_keys) {
    if (key.code == code) {
      state.totals.sort_order = key.order;
      resort_listing(state);
      break;
    }
  }
  return command_end::next_key;
}

command_end sort_as_read(browser_state& state, std::uint16_t) {
  state.totals.sort_order = sort_none;
  return reload_listing(state);
}

command_end switch_verify(browser_state& state, std::uint16_t) {
  if (state.key_page == 1) {
    state.key_page = 2;
  } else {
    verify_pref = verify_pref == 1 ? 0 : 1;
    platform::machine().dos.set_verify(verify_pref == 1);
  }
  draw_key_panel(state.pos, state.colors, state.key_page);
  return command_end::next_key;
}

command_end turn_key_page(browser_state& state, std::uint16_t) {
  state.key_page = state.key_page == 1 ? 2 : 1;
  draw_key_panel(state.pos, state.colors, state.key_page);
  return command_end::next_key;
}

command_end help_key(browser_state&, std::uint16_t) {
  show_help();
  return command_end::next_key;
}

command_end show_release(browser_state& state, std::uint16_t) {
  if (shift_state() == ctrl_and_alt_only) {
    message_dialog(msg_release_number, state.colors.popup_frame_color,
                   state.colors.popup_text_color, respond_any_key);
  }
  return command_end::next_key;
}

}  // namespace corvina
