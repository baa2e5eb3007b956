#pragma once
// Ctrl+L: the listing as it is shown, printed 56 rows to a page.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

CommandEnd print_listing(BrowserState& state, std::uint16_t code);

}  // namespace corvina
