#include "browser/copy_command.h"

#include <cstring>
#include <optional>
#include <string>

#include "browser/browser.h"
#include "browser/copy_target.h"
#include "browser/top_rows.h"
#include "errors/critical.h"
#include "errors/dos_call.h"
#include "errors/messages.h"
#include "fileops/copy_engine.h"
#include "listing/list_window.h"
#include "listing/mark_walk.h"
#include "listing/path_action.h"
#include "platform/bios/key_table.h"
#include "platform/machine.h"
#include "common/program_values.h"
#include "common/work_regions.h"
#include "ui/field_editor.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

constexpr std::uint16_t move_key = platform::key_code("Ctrl+O");

constexpr int box_height = 5;
constexpr int box_width = 43;
constexpr int target_length = 80;  // 79 characters and the zero byte
constexpr int target_window = 45;
static_assert(box_save_bytes(box_height, box_width) <= region_box_save.size);

// One copy or move command: its target, entered at the first marked row, and the
// files it aims at the directory shown under a new extension.
struct CopyCommand {
  BrowserState& state;
  bool move;
  CopyTarget target;
  bool target_current = false;  // by its text, as the refusals before any file see it
  bool target_here = false;     // by its text or by the folder it reaches
  bool probed = false;
  int current_dir_count = 0;  // when not 0 at the end, the directory is read again

  int frame() const { return state.colors.popup_frame_color; }
  int text() const { return state.colors.popup_text_color; }
};

int box_row(const LayoutPos& pos) { return pos.path_row <= 18 ? pos.path_row + 2 : pos.path_row - 7; }

// The target typed in the path line under a box that says what to type; empty
// when the user typed nothing or left with Esc.
std::string enter_target_text(const CopyCommand& command) {
  const LayoutPos& pos = command.state.pos;
  const LayoutColors& colors = command.state.colors;
  const int top = box_row(pos);
  const RegionLease box_save(region_box_save);
  const PopupBox box{.top = top,
                     .left = pos.list_left + 1,
                     .height = box_height,
                     .width = box_width,
                     .frame_color = command.frame(),
                     .text_color = command.text(),
                     .save = &box_save};
  open_popup_box(box);
  set_text_attr(command.text());
  place_cursor(pos.list_left + 4, top + 2);
  write_text("Enter target {[drive:][\\path][\\.ext]}");
  program().help_topic = command.move ? "move" : "copy";
  clear_path_line(colors, pos);
  char typed[target_length] = {};
  const int key = edit_field(typed, {.row = pos.path_row,
                                     .column = pos.list_left + 1,
                                     .attr = colors.path_color,
                                     .length = target_length,
                                     .width = target_window,
                                     .refused = refused_in_paths,
                                     .letter_case = LetterCase::upper});
  close_popup_box(box);
  return key == platform::key_char::esc ? std::string() : std::string(typed);
}

// Whether the target's directory is the folder shown, reached another way (".",
// "..\WORK", another drive on the same folder, a linked folder): the files it gets
// under a new extension are new rows of the listing.
bool reaches_current_directory(const CopyTarget& target) {
  bool same = false;
  const std::string dir = target.prefix + ".";
  return critical_call([&] { return platform::machine().dos.same_file(dir, ".", same); }).value && same;
}

// The start step: the target, refused when it is the directory shown and no new
// extension makes the copies other files.
WalkStart enter_target(CopyCommand& command, MarkWalk&, int) {
  BrowserState& state = command.state;
  for (;;) {
    const std::string typed = enter_target_text(command);
    if (typed.empty()) return WalkStart::cancel;
    command.target = make_copy_target(typed, state.drive_str, state.cur_dir);
    command.target_current = is_current_directory(command.target, state.drive_str, state.cur_dir);
    command.target_here = command.target_current || reaches_current_directory(command.target);
    if (!command.target.extension.empty() || !command.target_current) return WalkStart::go;
    if (message_dialog(msg_same_directory, command.frame(), command.text(), respond_any_key) != 'R') {
      return WalkStart::stop;
    }
  }
}

// Whether the target's folder is there (a critical error on the way counts as there).
bool folder_there(const CopyTarget& target) {
  std::uint8_t attrs = 0;
  const auto [found, critical] = critical_call([&] {
    return platform::machine().dos.get_attributes(target.prefix + ".", attrs);
  });
  return found || critical != 0;
}

// Once per command, before the first file: the target is looked at with screen rows
// 1 and 2 kept, as DOS may ask for its diskette there. The answer is not used.
void probe_target(const std::string& path) {
  TopRowsSaved rows;
  std::uint8_t attrs = 0;
  critical_call([&] { return platform::machine().dos.get_attributes(path, attrs); });
}

// What a copy's result means for the row without an error dialog: done, stopped (the
// highlight held where the copy was abandoned), or the answer to the message that
// the file would be copied onto itself. None for a failure.
std::optional<RowEnd> end_without_dialog(CopyCommand& command, MarkWalk& walk, int index, int result) {
  if (result == 0) return RowEnd::done;
  if (result == copy_abandoned) {
    hold_highlight_on(walk, index);
    return RowEnd::stop;
  }
  // Esc inside the file ends the run as Esc between files does.
  if (result == copy_stopped) return RowEnd::stop;
  if (result == copy_onto_itself) {
    const int key = message_dialog(msg_same_directory, command.frame(), command.text(), respond_continue_abort);
    return key == 'A' ? RowEnd::stop : RowEnd::flagged;
  }
  return std::nullopt;
}

// A failure offered with Retry, Abort and Continue: how the row ends, none for Retry.
std::optional<RowEnd> offer_failure(CopyCommand& command, MarkWalk& walk, int index, int result) {
  // A target directory that is not there: the create found no file of that name.
  // A target that is there but is no longer the file listed keeps its own error.
  platform::Runtime& runtime = platform::machine().runtime;
  if (result == copy_target_failed && runtime.last_error() == platform::dos_file_not_found) {
    const bool there = folder_there(command.target);
    runtime.set_last_error(there ? platform::dos_file_not_found : platform::dos_path_not_found);
  }
  const int key = critical_error_dialog(command.frame(), command.text(), device_disk,
                                        respond_retry_abort_continue, result > 0 ? result : 0, "");
  if (key == 'R') return std::nullopt;
  if (key == 'A') {
    hold_highlight_on(walk, index);
    return RowEnd::stop;
  }
  return RowEnd::flagged;
}

// Copies or moves one file, offering a failure with Retry, Abort and Continue.
RowEnd transfer_row(CopyCommand& command, MarkWalk& walk, int index, const std::string& source,
                     const std::string& target, CopyResult& copied) {
  const LayoutColors& colors = command.state.colors;
  for (;;) {
    copied = command.move ? move_file_to(colors, command.state.pos, source.c_str(), target.c_str())
                          : copy_file(colors, command.state.pos, source.c_str(), target.c_str());
    if (const std::optional<RowEnd> end = end_without_dialog(command, walk, index, copied.code)) return *end;
    if (const std::optional<RowEnd> end = offer_failure(command, walk, index, copied.code)) return *end;
  }
}

// A move removes its source once the copy is complete and on the disk.
RowEnd remove_moved_source(CopyCommand& command, MarkWalk& walk, int index, const std::string& source) {
  show_path_action(command.state.colors, command.state.pos, "Deleting: ", source, 3);
  take_critical_error();
  platform::Dos& dos = platform::machine().dos;
  if (dos.remove_file(source)) return RowEnd::done;
  // The cause where it is not a refusal: a source another program replaced while it
  // was copied is not the file listed ("File not found"), and stays.
  const int error = dos.extended_error().code == platform::dos_file_not_found ? platform::dos_file_not_found
                                                                               : platform::dos_access_denied;
  critical_error_dialog(command.frame(), command.text(), device_disk, respond_any_key, error, "");
  hold_highlight_on(walk, index);
  return RowEnd::flagged;
}

RowEnd copy_row(CopyCommand& command, MarkWalk& walk, int index, EntryLine& row) {
  const CopyTarget& target = command.target;
  const bool new_name_here = !target.extension.empty() && command.target_here;
  if (new_name_here) ++command.current_dir_count;
  const std::string source = row_file_name(row);
  const std::string name = target.extension.empty() ? source : with_extension(source, target.extension);
  if (new_name_here && name == source) {
    --command.current_dir_count;
    const int key = message_dialog(msg_same_directory, command.frame(), command.text(), respond_continue_abort);
    return key == 'A' ? RowEnd::stop : RowEnd::flagged;
  }
  const std::string path = target.prefix + name;
  if (!command.probed) {
    probe_target(path);
    command.probed = true;
  }
  CopyResult copied;
  const RowEnd end = transfer_row(command, walk, index, source, path, copied);
  if (end != RowEnd::done) return end;
  if (!copied.written) return RowEnd::flagged;  // skipped: the file stays marked
  if (command.move && !copied.source_gone) return remove_moved_source(command, walk, index, source);
  return RowEnd::done;
}

}  // namespace

CommandEnd copy_or_move(BrowserState& state, std::uint16_t code) {
  const bool move = code == move_key;
  overwrite_choice() = 'W';
  CopyCommand command{state, move, {}};
  MarkWalk walk{state.view, state.pos, state.colors, state.totals, move ? move_walk : copy_walk};
  const WalkEnd end = walk_marks_in_order(
      walk, [&](MarkWalk& w, int index) { return enter_target(command, w, index); },
      [&](MarkWalk& w, int index, EntryLine& row) { return copy_row(command, w, index, row); });
  end_mark_walk(walk, end);
  if (end == WalkEnd::refused) return CommandEnd::next_key;
  if (command.current_dir_count != 0) return reload_listing(state);
  return CommandEnd::next_key;
}

}  // namespace corvina
