#pragma once
// The browser: one call shows one directory after another until the user quits
// (0), a directory read is broken off or the start directory cannot be put back
// (-1), or the user asks for a DOS command (99, the command box left on screen).
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

// What run_browser returns when the user asked for a DOS command.
inline constexpr int browser_runs_command = 99;

int run_browser();

// Steps the commands share.
void set_shown_drive(browser_state& state, int drive);  // cur_drive and drive_str
void build_search_path(browser_state& state);
// cur_drive, drive_str and cur_dir from DOS's current drive and directory, then
// build_search_path.
void take_current_place(browser_state& state);
command_end reload_listing(browser_state& state);  // leave (result -1) when broken off
void resort_listing(browser_state& state);
void redraw_from_top(browser_state& state);
void redraw_highlight(const browser_state& state);

// The pieces of run_browser, for tests and the benchmark. With the work block held:
// the start-up (leave when the first read was broken off); one key of the main loop;
// the start-up and every key up to a handler that leaves; and the way out, which
// gives run_browser's result.
class work_block;
command_end start_browser(browser_state& state);
command_end handle_key(browser_state& state, std::uint16_t code);
command_end browse_keys(browser_state& state);
int finish_browser(const browser_state& state, work_block& block);

}  // namespace corvina
