#pragma once
// The two keys that end a run of the browser: Esc (after confirmation) and Ctrl+E.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

command_end confirm_and_quit(browser_state& state, std::uint16_t code);
command_end execute_command(browser_state& state, std::uint16_t code);

}  // namespace corvina
