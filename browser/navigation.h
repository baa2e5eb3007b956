#pragma once
// Moving the highlight bar through the listing, and the first-letter search.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

CommandEnd highlight_up(BrowserState& state, std::uint16_t code);
CommandEnd highlight_down(BrowserState& state, std::uint16_t code);
CommandEnd page_up_key(BrowserState& state, std::uint16_t code);
CommandEnd page_down_key(BrowserState& state, std::uint16_t code);
CommandEnd show_first_row(BrowserState& state, std::uint16_t code);
CommandEnd show_last_rows(BrowserState& state, std::uint16_t code);

// Every key without an entry in the command table.
CommandEnd letter_search(BrowserState& state, std::uint16_t code);

}  // namespace corvina
