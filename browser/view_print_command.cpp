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

RowEnd print_row(BrowserState& state, const char* name) {
  show_path_action(state.colors, state.pos, "Printing: ", name, 3);
  switch (print_file(name, state.colors.popup_frame_color, state.colors.popup_text_color)) {
    case print_done: return RowEnd::done;
    case print_stop_all: return RowEnd::stop;
    default: return RowEnd::flagged;
  }
}

RowEnd view_row(BrowserState& state, SavedScreen& screen, const char* name) {
  for (;;) {
    const int result = view_file(name);
    if (result == 0) return RowEnd::done;
    // The browser's screen, not the viewer's, stands beneath the dialog.
    screen.put_back();
    if (result == view_stop_all) return RowEnd::done_then_stop;
    const int answer = critical_error_dialog(state.colors.popup_frame_color, state.colors.popup_text_color,
                                             device_disk, respond_retry_abort_continue, 0, "");
    if (answer == 'A') return RowEnd::stop;
    if (answer == 'C') return RowEnd::flagged;
  }
}

}  // namespace

CommandEnd view_or_print_marked(BrowserState& state, std::uint16_t code) {
  const bool printing = code == platform::key_code("Ctrl+P");
  SavedScreen screen;
  MarkWalk walk{state.view, state.pos, state.colors, state.totals, printing ? print_walk : view_walk};
  const auto start = [&](MarkWalk&, int) {
    if (!printing) screen.save();
    return WalkStart::go;
  };
  const auto step = [&](MarkWalk&, int, EntryLine& row) {
    if (row_is_dir(row)) {
      beep();
      return RowEnd::flagged;  // stays marked
    }
    const std::string name = row_file_name(row);
    return printing ? print_row(state, name.c_str()) : view_row(state, screen, name.c_str());
  };
  const WalkEnd end = walk_marks_in_order(walk, start, step);
  if (!printing && end != WalkEnd::refused) screen.put_back();
  end_mark_walk(walk, end);
  return CommandEnd::next_key;
}

}  // namespace corvina
