#pragma once
// The in-place editors of the marked rows: rename, date and time, attributes.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

CommandEnd rename_key(BrowserState& state, std::uint16_t code);      // Ctrl+R
CommandEnd date_time_key(BrowserState& state, std::uint16_t code);   // Ctrl+T
CommandEnd attributes_key(BrowserState& state, std::uint16_t code);  // Ctrl+A

}  // namespace corvina
