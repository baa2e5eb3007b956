#pragma once
// The main screen template and the positions and colours read from its markers.
#include <array>
#include <cstdint>

namespace corvina {

struct LayoutPos {
  std::int16_t bar_row = 0;
  std::int16_t list_left = 0;
  std::int16_t list_right = 0;
  std::int16_t list_top = 0;
  std::int16_t list_bottom = 0;
  std::int16_t path_row = 0;
  std::int16_t status_row = 0;
  std::int16_t status_col = 0;
  std::int16_t keys_row = 0;
  std::int16_t keys_col = 0;
};

struct LayoutColors {
  std::int16_t list_color = 0;
  std::int16_t status_color = 0;
  std::int16_t panel_color = 0;
  std::int16_t path_color = 0;
  std::int16_t bar_color = 0;
  std::int16_t popup_frame_color = 0;
  std::int16_t popup_text_color = 0;
  std::int16_t help_frame_color = 0;
  std::int16_t help_text_color = 0;
  std::int16_t keys_color = 0;
};

// 25 rows of 80 cells, character byte then attribute byte.
extern const std::array<std::uint8_t, 4000> screen_template;

// Reads the markers of the template on the screen; ends the program through the
// fatal exit on a 40-column mode or fewer than nine markers.
void scan_layout(LayoutColors& colors, LayoutPos& pos);

}  // namespace corvina
