#pragma once
// Ctrl+C and Ctrl+O: copy or move the marked files, or the highlighted one when
// nothing is marked, to a target entered once.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

// Moves for Ctrl+O's code, copies for any other.
CommandEnd copy_or_move(BrowserState& state, std::uint16_t code);

}  // namespace corvina
