#pragma once
// Commands on the listing in memory: marks, sort orders, the verify switch, the key
// panel pages, help and the release number.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

command_end mark_and_advance(browser_state& state, std::uint16_t code);    // Ctrl+M
command_end unmark_and_advance(browser_state& state, std::uint16_t code);  // Ctrl+U
command_end mark_every_file(browser_state& state, std::uint16_t code);     // Alt+M
command_end unmark_every_file(browser_state& state, std::uint16_t code);   // Alt+U
command_end sort_by_key(browser_state& state, std::uint16_t code);         // F5 to F9
command_end sort_as_read(browser_state& state, std::uint16_t code);        // F10
command_end switch_verify(browser_state& state, std::uint16_t code);       // F2
command_end turn_key_page(browser_state& state, std::uint16_t code);       // F4
command_end help_key(browser_state& state, std::uint16_t code);            // F1
command_end show_release(browser_state& state, std::uint16_t code);        // Alt+R

}  // namespace corvina
