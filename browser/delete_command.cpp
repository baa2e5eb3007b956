/*
 * Deletes files and directories row by row behind one confirmation. delete_marked packs the
 * browser's state into a MarkWalk and passes it to walk_marks_in_order with two callbacks:
 * confirm_delete settles go or cancel, and delete_row picks the file or the directory routine by
 * the kind of row. A row answers with a RowEnd of done, flagged or stop, and end_mark_walk
 * receives the result of the whole walk.
 */
#include "browser/delete_command.h"

#include <string>

#include "errors/critical.h"
#include "listing/list_window.h"
#include "listing/mark_walk.h"
#include "listing/path_action.h"
#include "platform/bios/key_table.h"
#include "errors/messages.h"
#include "platform/machine.h"
#include "common/program_values.h"
#include "ui/primitives.h"
#include "view/help.h"

namespace corvina {

namespace {

namespace key_char = platform::key_char;
namespace key_scan = platform::key_scan;

// One key of the confirmation, as a character read without echo: an extended key
// gives its scan code.
int read_confirmation_key() {
  platform::Console& console = platform::machine().console;
  // Keys typed ahead are thrown away before the read, so a Return left in the buffer cannot
  // confirm a deletion.
  platform::machine().keyboard.discard_waiting();
  const int c = console.getch();
  return key_char::leads_scan_code(c) ? console.getch() : c;
}

WalkStart confirm_delete(MarkWalk& walk, int) {
  clear_path_line(walk.colors, walk.pos);
  write_text("   Press Return to delete - Esc to abort");
  program().help_topic = "delete";
  for (;;) {
    const int key = read_confirmation_key();
    if (key == key_char::esc) return WalkStart::cancel;
    if (key == key_char::enter) break;
    // F1's scan code; ";" has the same value and shows the help too.
    if (key == key_scan::f1) {
      show_help();
      program().help_topic = "delete";
    }
  }
  set_text_attr(walk.colors.path_color);
  place_cursor(walk.pos.list_left + 1, walk.pos.path_row);
  // The prompt is 40 characters long, 3 blanks and 37 of text, so 40 blanks wipe it in full.
  write_format("%40s", "");
  return WalkStart::go;
}

int ask(const MarkWalk& walk, int response_mode) {
  return critical_error_dialog(walk.colors.popup_frame_color, walk.colors.popup_text_color, device_disk,
                               response_mode, 0, "");
}

// A directory goes only when it is empty; one that does not is offered with
// Continue and Abort.
RowEnd remove_directory_row(MarkWalk& walk, const std::string& name) {
  show_path_action(walk.colors, walk.pos, "Removing: ", name, 3);
  take_critical_error();
  if (platform::machine().dos.remove_directory(name)) return RowEnd::done;
  // A directory gets no Retry; an answer other than 'A' flags the row.
  return ask(walk, respond_continue_abort) == 'A' ? RowEnd::stop : RowEnd::flagged;
}

RowEnd delete_file_row(MarkWalk& walk, int index, const std::string& name) {
  for (;;) {
    show_path_action(walk.colors, walk.pos, "Deleting: ", name, 3);
    take_critical_error();
    if (platform::machine().dos.remove_file(name)) return RowEnd::done;
    const int key = ask(walk, respond_retry_abort_continue);
    // Retry starts the whole round again, action line included, as often as the user asks.
    if (key == 'R') continue;
    // Reached only when the user gives up on the file; a Retry that succeeds returns above and
    // leaves the highlight alone.
    hold_highlight_on(walk, index);
    return key == 'A' ? RowEnd::stop : RowEnd::flagged;
  }
}

RowEnd delete_row(MarkWalk& walk, int index, EntryLine& row) {
  const std::string name = row_file_name(row);
  return row_is_dir(row) ? remove_directory_row(walk, name) : delete_file_row(walk, index, name);
}

}  // namespace

CommandEnd delete_marked(BrowserState& state, std::uint16_t) {
  MarkWalk walk{state.view, state.pos, state.colors, state.totals, delete_walk};
  const WalkEnd end = walk_marks_in_order(walk, confirm_delete, delete_row);
  end_mark_walk(walk, end);
  return CommandEnd::next_key;
}

}  // namespace corvina
