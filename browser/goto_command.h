#pragma once
// Ctrl+G: into the highlighted directory, to the parent, or to another drive.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

CommandEnd goto_highlighted(BrowserState& state, std::uint16_t code);

}  // namespace corvina
