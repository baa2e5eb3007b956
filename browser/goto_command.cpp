#include "browser/goto_command.h"

#include <cstring>
#include <string>

#include "browser/browser.h"
#include "browser/top_rows.h"
#include "errors/critical.h"
#include "errors/dos_call.h"
#include "errors/messages.h"
#include "listing/path_action.h"
#include "platform/machine.h"
#include "common/program_values.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

constexpr std::uint8_t search_everything = 0x37;  // every entry but the volume label

// What the browser shows, kept so that a failed change can be undone.
struct ShownPlace {
  std::int16_t drive;
  std::string dir;
  char file_spec[13];
  char search_path[80];
};

ShownPlace remember(const BrowserState& state) {
  ShownPlace place{state.cur_drive, state.cur_dir, {}, {}};
  std::memcpy(place.file_spec, state.view.file_spec, sizeof place.file_spec);
  std::memcpy(place.search_path, state.view.search_path, sizeof place.search_path);
  return place;
}

void put_back(BrowserState& state, const ShownPlace& place) {
  set_shown_drive(state, place.drive);
  state.cur_dir = place.dir;
  std::memcpy(state.view.file_spec, place.file_spec, sizeof place.file_spec);
  std::memcpy(state.view.search_path, place.search_path, sizeof place.search_path);
}

// Shows `dir` of the current drive with every file, as far as the browser's state
// goes; the screen follows with reload_listing.
void show_place(BrowserState& state, const std::string& dir) {
  state.cur_dir = dir;
  std::strcpy(state.view.file_spec, "*.*");
  build_search_path(state);
}

// A directory that DOS lets us enter may still refuse to be listed; reading it would
// leave a listing without its parent row. Returns the DOS error, 0 when it can be read.
int listing_error(const BrowserState& state) {
  auto& dos = platform::machine().dos;
  platform::FindData found;
  const auto [listed, critical] =
      critical_call([&] { return dos.find_first(state.view.search_path, search_everything, found); });
  if (listed) return 0;
  if (critical != 0) return critical;
  const int code = dos.extended_error().code;
  if (code == platform::dos_no_more_files || code == platform::dos_file_not_found) return 0;
  return code;
}

int ask_retry(const BrowserState& state, int error_number) {
  return critical_error_dialog(state.colors.popup_frame_color, state.colors.popup_text_color,
                               device_disk, respond_retry_abort, error_number, "");
}

// One attempt to show another directory. `error` is the DOS error for the dialog, or
// 0 to let the dialog name the runtime's last error.
struct Attempt {
  bool done;
  int error;
};

// Changes into `target`, relative to the directory shown. A failed attempt leaves
// that directory current and the state as it was.
Attempt try_directory(BrowserState& state, const char* target) {
  auto& dos = platform::machine().dos;
  const ShownPlace before = remember(state);
  const auto [changed, critical] = critical_call([&] { return dos.change_directory(target); });
  if (!changed) return {false, critical};
  std::string dir;
  int error = 0;  // a failed read: the dialog names the error DOS left
  if (dos.current_directory(0, dir)) {
    show_place(state, dir);
    error = listing_error(state);
    if (error == 0) return {true, 0};
  }
  dos.change_directory("\\" + before.dir);
  put_back(state, before);
  return {false, error};
}

// The parent of the directory shown, in absolute form. It is ".." as DOS sees it,
// also when the directory shown has gone: DOS then stands in an ancestor already,
// where ".." would lead further up than the parent row shows.
std::string parent_directory(const BrowserState& state) {
  const std::size_t last = state.cur_dir.rfind('\\');
  return "\\" + (last == std::string::npos ? std::string() : state.cur_dir.substr(0, last));
}

CommandEnd goto_directory(BrowserState& state, const char* target) {
  for (;;) {
    const Attempt outcome = try_directory(state, target);
    if (outcome.done) return reload_listing(state);
    if (ask_retry(state, outcome.error) != 'R') break;
  }
  platform::machine().dos.change_directory("\\" + state.cur_dir);
  return CommandEnd::next_key;
}

Attempt try_drive(BrowserState& state, int drive) {
  auto& dos = platform::machine().dos;
  const ShownPlace before = remember(state);
  std::string dir;
  {
    TopRowsSaved rows;
    dos.select_drive(drive);
    // An unmapped letter: DOS leaves the current drive as it was.
    if (dos.current_drive() != drive) return {false, platform::dos_invalid_drive};
    const auto [read, critical] = critical_call([&] { return dos.current_directory(0, dir); });
    if (!read) return {false, critical};
  }
  set_shown_drive(state, drive);
  show_place(state, dir);
  const int error = listing_error(state);
  if (error == 0) return {true, 0};
  put_back(state, before);
  return {false, error};
}

CommandEnd goto_drive(BrowserState& state, int drive) {
  for (;;) {
    const Attempt outcome = try_drive(state, drive);
    if (outcome.done) return reload_listing(state);
    if (ask_retry(state, outcome.error) != 'R') break;
  }
  auto& dos = platform::machine().dos;
  dos.select_drive(state.cur_drive);
  std::string dir;
  if (dos.current_directory(0, dir)) state.cur_dir = dir;
  return CommandEnd::next_key;
}

}  // namespace

CommandEnd goto_highlighted(BrowserState& state, std::uint16_t) {
  const EntryLine& row = listing_row(state.view.highlight_index);
  if (row_is_drive(row)) return goto_drive(state, row[2] - 'A');
  if (row_is_parent(row)) return goto_directory(state, parent_directory(state).c_str());
  if (row_is_dir(row)) {
    return goto_directory(state, row_file_name(row).c_str());
  }
  beep();
  return CommandEnd::next_key;
}

}  // namespace corvina
