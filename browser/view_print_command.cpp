#include "browser/view_print_command.h"

#include <array>
#include <string>

#include "errors/critical.h"
#include "errors/messages.h"
#include "listing/list_window.h"
#include "listing/mark_walk.h"
#include "listing/path_action.h"
#include "platform/bios/key_table.h"
#include "platform/machine.h"
#include "ui/primitives.h"
#include "view/print_file.h"
#include "view/viewer.h"

namespace corvina {

namespace {

// The whole screen while files are viewed. It has storage of its own: the error
// dialog that opens between two files saves what lies beneath it in the work block,
// and a screen kept there would come back with the dialog's save written over it.
class SavedScreen {
 public:
  void save() { platform::machine().console.save_rect(1, 1, 80, 25, cells_.data()); }
  void put_back() { platform::machine().console.restore_rect(1, 1, 80, 25, cells_.data()); }

 private:
  std::array<std::uint8_t, 80 * 25 * 2> cells_{};
};

row_end print_row(BrowserState& state, const char* name) {
  show_path_action(state.colors, state.pos, "Printing: ", name, 3);
  switch (print_file(name, state.colors.popup_frame_color, state.colors.popup_text_color)) {
    case print_done: return row_end::done;
    case print_stop_all: return row_end::stop;
    default: return row_end::flagged;
  }
}

row_end view_row(BrowserState& state, SavedScreen& screen, const char* name) {
  for (;;) {
    const int result = view_file(name);
    if (result == 0) return row_end::done;
    // The browser's screen, not the viewer's, stands beneath the dialog.
    screen.put_back();
    if (result == view_stop_all) return row_end::done_then_stop;
    const int answer = critical_error_dialog(state.colors.popup_frame_color, state.colors.popup_text_color,
                                             device_disk, respond_retry_abort_continue, 0, "");
    if (answer == 'A') return row_end::stop;
    if (answer == 'C') return row_end::flagged;
  }
}

}  // namespace

CommandEnd view_or_print_marked(BrowserState& state, std::uint16_t code) {
  const bool printing = code == platform::key_code("Ctrl+P");
  SavedScreen screen;
  mark_walk walk{state.view, state.pos, state.colors, state.totals, printing ? print_walk : view_walk};
  const auto start = [&](mark_walk&, int) {
    if (!printing) screen.save();
    return walk_start::go;
  };
  const auto step = [&](mark_walk&, int, entry_line& row) {
    if (row_is_dir(row)) {
      beep();
      return row_end::flagged;  // stays marked
    }
    const std::string name = row_file_name(row);
    return printing ? print_row(state, name.c_str()) : view_row(state, screen, name.c_str());
  };
  const walk_end end = walk_marks_in_order(walk, start, step);
  if (!printing && end != walk_end::refused) screen.put_back();
  end_mark_walk(walk, end);
  return CommandEnd::next_key;
}

}  // namespace corvina
