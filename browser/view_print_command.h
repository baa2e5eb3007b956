#pragma once
// Ctrl+V and Ctrl+P: view or print the marked files one after another, or the
// highlighted file when none is marked. One handler for both keys.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

CommandEnd view_or_print_marked(BrowserState& state, std::uint16_t code);

}  // namespace corvina
