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
void set_shown_drive(BrowserState& state, int drive);  // cur_drive and drive_str
void build_search_path(BrowserState& state);
// cur_drive, drive_str and cur_dir from DOS's current drive and directory, then
// build_search_path.
void take_current_place(BrowserState& state);
CommandEnd reload_listing(BrowserState& state);  // leave (result -1) when broken off
void resort_listing(BrowserState& state);
void redraw_from_top(BrowserState& state);
void redraw_highlight(const BrowserState& state);

// The pieces of run_browser, for tests and the benchmark. With the work block held:
// the start-up (leave when the first read was broken off); one key of the main loop;
// the start-up and every key up to a handler that leaves; and the way out, which
// gives run_browser's result.
class WorkBlock;
CommandEnd start_browser(BrowserState& state);
CommandEnd handle_key(BrowserState& state, std::uint16_t code);
CommandEnd browse_keys(BrowserState& state);
int finish_browser(const BrowserState& state, WorkBlock& block);

}  // namespace corvina
