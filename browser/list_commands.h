#pragma once
// Commands on the listing in memory: marks, sort orders, the verify switch, the key
// panel pages, help and the release number.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

CommandEnd mark_and_advance(BrowserState& state, std::uint16_t code);    // Ctrl+M
CommandEnd unmark_and_advance(BrowserState& state, std::uint16_t code);  // Ctrl+U
CommandEnd mark_every_file(BrowserState& state, std::uint16_t code);     // Alt+M
CommandEnd unmark_every_file(BrowserState& state, std::uint16_t code);   // Alt+U
CommandEnd sort_by_key(BrowserState& state, std::uint16_t code);         // F5 to F9
CommandEnd sort_as_read(BrowserState& state, std::uint16_t code);        // F10
CommandEnd switch_verify(BrowserState& state, std::uint16_t code);       // F2
CommandEnd turn_key_page(BrowserState& state, std::uint16_t code);       // F4
CommandEnd help_key(BrowserState& state, std::uint16_t code);            // F1
CommandEnd show_release(BrowserState& state, std::uint16_t code);        // Alt+R

}  // namespace corvina
