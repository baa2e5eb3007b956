// The browser's keys and their handlers, in the order the main loop searches them.
// Keys of commands that are not part of the program yet have no entry, so they fall
// through to the letter search and do nothing.
#include <array>

#include "browser/browser_state.h"
#include "browser/copy_command.h"
#include "browser/delete_command.h"
#include "browser/editor_commands.h"
#include "browser/filespec_dialog.h"
#include "browser/goto_command.h"
#include "browser/host_name_command.h"
#include "browser/leave_commands.h"
#include "browser/list_commands.h"
#include "browser/listing_printout.h"
#include "browser/navigation.h"
#include "browser/view_print_command.h"
#include "platform/bios/key_table.h"

namespace corvina {

namespace {

using platform::key_code;

// Each entry pairs a code worked out at compile time with its handler, and the array takes its
// length from the list, so a new key needs only a new line. Where several keys share a handler,
// the code passed to it can tell them apart: copy_or_move moves for Ctrl+O and copies for Ctrl+C.
// A second entry with a code already listed would never be reached. The Down entry also serves
// handlers that end with as_down, since the main loop then goes on with that code; without it they
// would no longer reach highlight_down.
constexpr std::array entries{
    CommandEntry{key_code("Ctrl+PgUp"), show_first_row},
    CommandEntry{key_code("Esc"), confirm_and_quit},
    CommandEntry{key_code("Ctrl+E"), execute_command},
    CommandEntry{key_code("Alt+R"), show_release},
    CommandEntry{key_code("Ctrl+R"), rename_key},
    CommandEntry{key_code("Ctrl+T"), date_time_key},
    CommandEntry{key_code("Alt+U"), unmark_every_file},
    CommandEntry{key_code("Ctrl+U"), unmark_and_advance},
    CommandEntry{key_code("Ctrl+O"), copy_or_move},
    CommandEntry{key_code("Ctrl+P"), view_or_print_marked},
    CommandEntry{key_code("Ctrl+A"), attributes_key},
    CommandEntry{key_code("Alt+D"), delete_marked},
    CommandEntry{key_code("Ctrl+D"), delete_marked},
    CommandEntry{key_code("Ctrl+F"), change_filespec},
    CommandEntry{key_code("Ctrl+G"), goto_highlighted},
    CommandEntry{key_code("Ctrl+L"), print_listing},
    CommandEntry{key_code("Ctrl+C"), copy_or_move},
    CommandEntry{key_code("Ctrl+V"), view_or_print_marked},
    CommandEntry{key_code("Alt+M"), mark_every_file},
    CommandEntry{key_code("Ctrl+M"), mark_and_advance},
    CommandEntry{key_code("F1"), help_key},
    CommandEntry{key_code("F2"), switch_verify},
    CommandEntry{key_code("F3"), show_host_name},
    CommandEntry{key_code("F4"), turn_key_page},
    CommandEntry{key_code("F5"), sort_by_key},
    CommandEntry{key_code("F6"), sort_by_key},
    CommandEntry{key_code("F7"), sort_by_key},
    CommandEntry{key_code("F8"), sort_by_key},
    CommandEntry{key_code("F9"), sort_by_key},
    CommandEntry{key_code("F10"), sort_as_read},
    CommandEntry{key_code("Up"), highlight_up},
    CommandEntry{key_code("PgUp"), page_up_key},
    CommandEntry{key_code("Down"), highlight_down},
    CommandEntry{key_code("PgDn"), page_down_key},
    CommandEntry{key_code("Ctrl+PgDn"), show_last_rows},
};

}  // namespace

// The span only points at the array, which has static storage and so outlives every search. The
// extern declaration in browser_state.h gives this const object external linkage; without it the
// name would be local to this file.
const std::span<const CommandEntry> command_table{entries};

}  // namespace corvina
