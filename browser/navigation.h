#pragma once
// Moving the highlight bar through the listing, and the first-letter search.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

command_end highlight_up(browser_state& state, std::uint16_t code);
command_end highlight_down(browser_state& state, std::uint16_t code);
command_end page_up_key(browser_state& state, std::uint16_t code);
command_end page_down_key(browser_state& state, std::uint16_t code);
command_end show_first_row(browser_state& state, std::uint16_t code);
command_end show_last_rows(browser_state& state, std::uint16_t code);

// Every key without an entry in the command table.
command_end letter_search(browser_state& state, std::uint16_t code);

}  // namespace corvina
