#pragma once
// Ctrl+F: the filespec (the listing's wildcard pattern) edited in the status panel area; the directory is
// read again only when it changed.
#include <cstdint>

#include "browser/browser_state.h"

namespace corvina {

// Edits the filespec of `view` in place (Enter) or leaves it (Esc). The
// status panel area stays covered for the caller to redraw.
void filespec_dialog(DirView& view, const LayoutPos& pos, const LayoutColors& colors);

CommandEnd change_filespec(BrowserState& state, std::uint16_t code);

}  // namespace corvina
