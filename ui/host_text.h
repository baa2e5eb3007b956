#pragma once
// Text of the host (its file names, the command line) on the PC's screen. The host
// speaks UTF-8 and names may hold any byte but '/' and NUL; the screen has one code
// page 437 character a cell.
#include <string>
#include <string_view>

namespace corvina {

// Bytes that are not UTF-8 are kept as themselves, each as one character of the
// range U+DC80 to U+DCFF, which no UTF-8 text holds.
std::u32string characters_of(std::string_view utf8);
std::string utf8_of(std::u32string_view characters);

// The PC's glyph of a character: a control character shows its own, ■ stands for a
// character the PC has none of and for a byte that is not UTF-8.
char glyph_of(char32_t ch);
// One glyph for each character of the text.
std::string glyphs_of(std::string_view utf8);

}  // namespace corvina
