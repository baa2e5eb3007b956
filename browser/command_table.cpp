// The browser's keys and their handlers, in the order the main loop searches them.
// Keys of commands that are not part of the program yet have no entry, so they fall
// through to the letter search and do nothing.
#include <array>

#include "browser/browser_state.h"
#include "browser/goto_command.h"
#include "browser/leave_commands.h"
#include "browser/list_commands.h"
#include "browser/navigation.h"

namespace corvina {

namespace {

constexpr std::array entries{
    command_entry{0x8400, show_first_row},      // Ctrl+PgUp
    command_entry{0x011B, confirm_and_quit},    // Esc
    command_entry{0x1205, execute_command},     // Ctrl+E
    command_entry{0x1300, show_release},        // Alt+R
    command_entry{0x1600, unmark_every_file},   // Alt+U
    command_entry{0x1615, unmark_and_advance},  // Ctrl+U
    command_entry{0x2207, goto_highlighted},    // Ctrl+G
    command_entry{0x3200, mark_every_file},     // Alt+M
    command_entry{0x320D, mark_and_advance},    // Ctrl+M
    command_entry{0x3B00, help_key},            // F1
    command_entry{0x3C00, switch_verify},       // F2
    command_entry{0x3E00, turn_key_page},       // F4
    command_entry{0x3F00, sort_by_key},         // F5
    command_entry{0x4000, sort_by_key},         // F6
    command_entry{0x4100, sort_by_key},         // F7
    command_entry{0x4200, sort_by_key},         // F8
    command_entry{0x4300, sort_by_key},         // F9
    command_entry{0x4400, sort_as_read},        // F10
    command_entry{0x4800, highlight_up},        // Up
    command_entry{0x4900, page_up_key},         // PgUp
    command_entry{key_down, highlight_down},    // Down
    command_entry{0x5100, page_down_key},       // PgDn
    command_entry{0x7600, show_last_rows},      // Ctrl+PgDn
};

}  // namespace

const std::span<const command_entry> command_table{entries};

}  // namespace corvina
