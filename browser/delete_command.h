#pragma once
// Ctrl+D and Alt+D: delete the marked files and empty directories, or the highlighted
// one when nothing is marked, after one confirmation.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

CommandEnd delete_marked(BrowserState& state, std::uint16_t code);

}  // namespace corvina
