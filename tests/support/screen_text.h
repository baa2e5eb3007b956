#pragma once
// Screen helpers the fixtures share: a patterned screen that shows any cell a box
// leaves behind, a copy of the screen to compare with later, and trimmed text.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios/video.h"

namespace corvina::test {

// Every cell gets its own character and one of six attributes from `first_attr` on;
// a fixture picks attributes its boxes never use, so a misplaced or unrestored cell
// shows.
inline void fill_patterned_screen(platform::Video& video, std::uint8_t first_attr) {
  for (int r = 0; r < platform::Video::rows; ++r) {
    for (int c = 0; c < platform::Video::columns; ++c) {
      const auto ch = static_cast<std::uint8_t>('!' + (r * platform::Video::columns + c) % 90);
      const auto attr = static_cast<std::uint8_t>(first_attr + (r + c) % 6);
      video.put_cell(r, c, {ch, attr});
    }
  }
}

// The characters and attributes of the shown page.
inline std::vector<std::uint8_t> screen_snapshot(const platform::Video& video) {
  const auto cells = video.page(0);
  return {cells.begin(), cells.end()};
}

// `s` without its trailing blanks.
inline std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace corvina::test
