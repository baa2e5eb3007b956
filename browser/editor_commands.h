#pragma once
// The in-place editors of the marked rows: rename, date and time, attributes.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

command_end rename_key(browser_state& state, std::uint16_t code);      // Ctrl+R
command_end date_time_key(browser_state& state, std::uint16_t code);   // Ctrl+T
command_end attributes_key(browser_state& state, std::uint16_t code);  // Ctrl+A

}  // namespace corvina
