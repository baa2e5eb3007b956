#pragma once
// Screen helpers for tests: the main screen template on the simulated screen, and
// text written as a user sees it (UTF-8) turned into CP437 for comparing rows.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/bios/cp437.h"
#include "platform/machine.h"
#include "ui/layout.h"

namespace corvina::test {

// Puts the screen template on the screen with one whole-screen put.
inline void put_template_on_screen() {
  platform::machine().console.restore_rect(1, 1, 80, 25, screen_template.data());
}

// UTF-8 text as the CP437 bytes that show it. A character with no CP437 glyph throws.
inline std::string cp437_from_utf8(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > utf8.size()) throw std::invalid_argument("cut UTF-8 sequence");
    char32_t cp = length == 1 ? lead : lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    const std::optional<std::uint8_t> ch = platform::unicode_to_cp437(cp);
    if (!ch) throw std::invalid_argument("a character with no CP437 glyph");
    out += static_cast<char>(*ch);
  }
  return out;
}

}  // namespace corvina::test
