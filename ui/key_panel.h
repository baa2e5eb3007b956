#pragma once
// The command key panel and the exit confirmation.
#include "ui/layout.h"

namespace corvina {

void draw_key_panel(const LayoutPos& pos, const LayoutColors& colors, int page);
int confirm_exit(int frame_color, int text_color);  // 89 (Y) or 78 (N)

}  // namespace corvina
