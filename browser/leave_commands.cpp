#include "browser/leave_commands.h"

#include <string_view>

#include "browser/browser.h"
#include "browser/host_name_command.h"
#include "ui/key_panel.h"
#include "ui/primitives.h"
#include "listing/list_window.h"
#include "common/work_regions.h"

namespace corvina {

namespace {
constexpr int answer_no = 'N';
// "◄─┘" is the Enter key drawn in code page 437.
constexpr std::string_view command_prompt = "Enter DOS Command - \x11\xC4\xD9 to Abort";
constexpr std::string_view command_field(
    "                                        ");  // 40 blanks
}  // namespace

CommandEnd confirm_and_quit(BrowserState& state, std::uint16_t) {
  if (confirm_exit(state.colors.popup_frame_color, state.colors.popup_text_color) == answer_no) {
    return CommandEnd::next_key;
  }
  state.result = 0;
  return CommandEnd::leave;
}

CommandEnd execute_command(BrowserState& state, std::uint16_t) {
  const LayoutPos& pos = state.pos;
  const LayoutColors& colors = state.colors;
  // The command line can type in the host names of the rows as they are now.
  remember_names_for_command(state);
  const int box_row = pos.path_row <= 18 ? pos.path_row + 2 : pos.path_row - 5;
  constexpr int height = 5, width = 38;
  static_assert(box_save_bytes(height, width) <= region_box_save.size);
  // Left open: the shell loop reads the command under it and the screen is redrawn after.
  const RegionLease box_save(region_box_save);
  open_popup_box({.top = box_row,
                  .left = pos.list_left + 2,
                  .height = height,
                  .width = width,
                  .frame_color = colors.popup_frame_color,
                  .text_color = colors.popup_text_color,
                  .save = &box_save});
  clear_path_line(colors, pos);
  set_text_attr(colors.popup_text_color);
  place_cursor(pos.list_left + 5, box_row + 2);
  write_text(command_prompt);
  // The shell loop reads the command on the path line.
  set_text_attr(colors.path_color);
  place_cursor(pos.list_left + 1, pos.path_row);
  write_text(command_field);
  place_cursor(0, 0);
  state.result = browser_runs_command;
  return CommandEnd::leave;
}

}  // namespace corvina
