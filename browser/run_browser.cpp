// Start-up, main loop and the ways out of the browser.
#include <cstring>
#include <string>

#include "browser/browser.h"
#include "browser/navigation.h"
#include "browser/work_block.h"
#include "errors/critical.h"
#include "errors/dos_call.h"
#include "errors/messages.h"
#include "listing/list_window.h"
#include "platform/machine.h"
#include "common/fatal_exit.h"
#include "common/program_values.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

constexpr std::int16_t this_release = 1104;

// The directory of the current drive in absolute form: a backslash and the directory.
std::string current_absolute_dir() {
  std::string dir;
  platform::machine().dos.current_directory(0, dir);
  return "\\" + dir;
}

// Puts back the start drive and directory; false when the user gave up.
bool restore_start_directory(const BrowserState& state) {
  auto& dos = platform::machine().dos;
  for (;;) {
    const auto [restored, critical] = critical_call([&] {
      // The drive comes first because start_dir names no drive, so the directory change applies to
      // whichever drive is current.
      dos.select_drive(program().start_drive);
      const bool changed = dos.change_directory(program().start_dir);
      std::string dir;
      // Selecting the drive gives no result that is tested here, so success is judged by reading
      // the drive back, along with a readable directory and an accepted change.
      return dos.current_directory(0, dir) && changed && dos.current_drive() == program().start_drive;
    });
    if (restored) return true;
    const int answer = critical_error_dialog(state.colors.popup_frame_color,
                                             state.colors.popup_text_color, device_disk,
                                             respond_retry_abort, critical, "");
    if (answer != 'R') return false;
  }
}

}  // namespace

// Records what the way out needs before any command can change it, then hands back the result of
// the first listing, so browse_keys may leave without reading a key.
CommandEnd start_browser(BrowserState& state) {
  auto& dos = platform::machine().dos;
  ProgramState& kept = program();
  kept.release_number = this_release;
  if (dos_major_version() < 3) fatal_exit(fatal_dos_version);
  // Must be read before the next line overwrites the DOS flag; finish_browser and fatal_exit put
  // this value back.
  kept.saved_verify = dos.verify() ? 1 : 0;
  dos.set_verify(kept.verify_pref == 1);
  scan_layout(state.colors, state.pos);
  kept.popup_frame_color = state.colors.popup_frame_color;
  kept.popup_text_color = state.colors.popup_text_color;
  kept.help_frame_color = state.colors.help_frame_color;
  kept.help_text_color = state.colors.help_text_color;
  state.totals.sort_order = sort_none;
  state.pos.list_right = static_cast<std::int16_t>(state.pos.list_left + 45);
  // Drive and directory are taken as a pair, before the first listing is loaded, for
  // restore_start_directory.
  kept.start_drive = static_cast<std::int16_t>(dos.current_drive());
  kept.start_dir = current_absolute_dir();
  std::strcpy(state.view.file_spec, "*.*");
  take_current_place(state);
  return reload_listing(state);
}

// Runs one key through its handler. A handler that answers as_down gets the down key run after it
// in the same call, so the caller sees only the final result.
CommandEnd handle_key(BrowserState& state, std::uint16_t code) {
  for (;;) {
    // The row under the bar is repainted in the list colour before the handler moves the bar;
    // otherwise the old row would stay highlighted. A second pass does the same for the row the
    // first handler ended on.
    draw_current_row(state.view, state.pos.bar_row, state.pos.list_left,
                     state.colors.list_color);
    CommandHandler handler = letter_search;
    for (const CommandEntry& entry : command_table) {
      if (entry.code == code) {
        handler = entry.handler;
        break;
      }
    }
    const CommandEnd end = handler(state, code);
    if (end != CommandEnd::as_down) return end;
    code = key_down;
  }
}

CommandEnd browse_keys(BrowserState& state) {
  CommandEnd end = start_browser(state);
  while (end != CommandEnd::leave) {
    redraw_highlight(state);
    // Drops any error record left by the previous command, so that it cannot be taken for one
    // raised by the next.
    take_critical_error();
    program().help_topic.clear();
    place_cursor(0, 0);
    end = handle_key(state, platform::machine().keyboard.read_key());
  }
  return end;
}

// Ends the run in one of two ways: for a command, the current drive, directory and verify flag
// stay as they are; otherwise the values saved by start_browser are put back.
int finish_browser(const BrowserState& state, WorkBlock& block) {
  if (state.result == browser_runs_command) {
    // The command runs where the browser stands; the next browser starts there.
    restore_critical_handler();
    block.release();
    return browser_runs_command;
  }
  const bool restored = restore_start_directory(state);
  // The handler stays installed until the directory is back, because that step can still meet
  // critical errors.
  restore_critical_handler();
  block.release();
  platform::machine().dos.set_verify(program().saved_verify != 0);
  // A start directory that could not be restored replaces the browser's own result with -1.
  return restored ? state.result : -1;
}

int run_browser() {
  install_critical_handler();
  WorkBlock block;
  if (!block.allocated()) {
    platform::machine().runtime.write_stdout("NOT ENOUGH MEMORY TO RUN PROGRAM\n");
    return 0;
  }
  // Built only once the block is held, since the listing rows live in it.
  BrowserState state;
  browse_keys(state);
  return finish_browser(state, block);
}

}  // namespace corvina
