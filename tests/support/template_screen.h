#pragma once
// Screen helpers for tests: the main screen template on the simulated screen, and
// CP437 text given as UTF-8 for comparing rows with what a user sees.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "ui/layout.h"

namespace corvina::test {

// Puts the screen template on the screen with one whole-screen put.
inline void put_template_on_screen() {
  platform::machine().console.restore_rect(1, 1, 80, 25, screen_template.data());
}

// UTF-8 text made of ASCII and the box-drawing, block and mark characters the
// program's screens use, as CP437 bytes. An unknown character throws.
inline std::string cp437_from_utf8(std::string_view utf8) {
  struct Glyph {
    char32_t unicode;
    std::uint8_t cp437;
  };
  static constexpr Glyph glyphs[] = {
      {U'╔', 201}, {U'╗', 187}, {U'╚', 200}, {U'╝', 188}, {U'═', 205}, {U'║', 186},
      {U'╠', 204}, {U'╣', 185}, {U'■', 254}, {U'▌', 221}, {U'▐', 222}, {U'√', 251},
      {U'┌', 218}, {U'┐', 191}, {U'└', 192}, {U'┘', 217}, {U'─', 196}, {U'│', 179},
      {U'░', 176}, {U'▒', 177}, {U'▓', 178}, {U'█', 219}, {U'▀', 223}, {U'▄', 220},
      {U'→', 26},  {U'←', 27},  {U'↑', 24},  {U'↓', 25},
  };
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > utf8.size()) throw std::invalid_argument("cut UTF-8 sequence");
    char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    bool known = false;
    for (const Glyph& g : glyphs) {
      if (g.unicode == cp) {
        out += static_cast<char>(g.cp437);
        known = true;
        break;
      }
    }
    if (!known) throw std::invalid_argument("no CP437 glyph in the test table");
  }
  return out;
}

}  // namespace corvina::test
