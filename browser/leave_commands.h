#pragma once
// The two keys that end a run of the browser: Esc (after confirmation) and Ctrl+E.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

CommandEnd confirm_and_quit(BrowserState& state, std::uint16_t code);
CommandEnd execute_command(BrowserState& state, std::uint16_t code);

}  // namespace corvina
