#pragma once
// The host's names of the listing's rows: F3 shows the highlighted row's, and the
// command line of Ctrl+E gets the highlighted and the marked rows' names.
#include <cstdint>
#include <string>
#include <vector>

#include "browser/browser_state.h"

namespace corvina {

// F3: the highlighted file's or directory's host name, whole, in a box that any key
// closes. Nothing on a drive or parent row.
CommandEnd show_host_name(BrowserState& state, std::uint16_t code);

// Records the host names of the highlighted row and of the marked rows for the
// command line (command_highlighted_name, command_marked_names). A row whose name
// the host no longer has is left out.
void remember_names_for_command(const BrowserState& state);

// The lines of the host-name box: the name's glyphs cut into rows of `width`.
std::vector<std::string> host_name_rows(const std::string& host_name, std::size_t width);

}  // namespace corvina
