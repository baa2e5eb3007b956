/*
 * Turns host text into one char32_t per character, and from there back into bytes or into one
 * screen glyph each. A byte that does not decode is carried as raw_byte_base plus its value, which
 * utf8_of and glyph_of recognise through is_raw_byte.
 */
#include "ui/host_text.h"

#include "platform/bios/cp437.h"

namespace corvina {

namespace {

constexpr char32_t raw_byte_base = 0xDC00;
constexpr char no_pc_glyph = static_cast<char>(254);  // ■

bool is_raw_byte(char32_t ch) { return ch >= raw_byte_base + 0x80 && ch <= raw_byte_base + 0xFF; }

}  // namespace

std::u32string characters_of(std::string_view utf8) {
  std::u32string out;
  while (!utf8.empty()) {
    char32_t cp = 0;
    const int n = platform::utf8_sequence(utf8, cp);
    if (n > 0) {
      out += cp;
      utf8.remove_prefix(static_cast<std::size_t>(n));
    } else {
      // A stray 0xE9 becomes 0xDCE9. Only that byte is dropped, so decoding resumes at the next
      // one.
      out += raw_byte_base + static_cast<unsigned char>(utf8.front());
      utf8.remove_prefix(1);
    }
  }
  return out;
}

std::string utf8_of(std::u32string_view characters) {
  std::string out;
  for (const char32_t ch : characters) {
    if (is_raw_byte(ch)) {
      out += static_cast<char>(ch - raw_byte_base);
    } else {
      platform::append_utf8(out, ch);
    }
  }
  return out;
}

char glyph_of(char32_t ch) {
  // Such codes pass through unchanged, so show the result with write_glyphs.
  if ((ch > 0 && ch < 0x20) || ch == 0x7F) return static_cast<char>(ch);
  if (ch == 0 || is_raw_byte(ch)) return no_pc_glyph;
  if (const auto g = platform::unicode_to_cp437(ch)) return static_cast<char>(*g);
  return no_pc_glyph;
}

std::string glyphs_of(std::string_view utf8) {
  std::string out;
  for (const char32_t ch : characters_of(utf8)) out += glyph_of(ch);
  return out;
}

}  // namespace corvina
