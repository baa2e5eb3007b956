#pragma once
// Code page 437, the character set of the PC's text screen, and Unicode. The
// control codes 0x01-0x1F and 0x7F have glyphs on the screen (☺ ... ▼, ⌂), as the
// video adapter draws them; 0x00 shows as a blank.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvina::platform {

char32_t cp437_to_unicode(std::uint8_t ch);

// The CP437 character that shows `cp`, if any (U+0020 gives 0x20, never 0x00).
std::optional<std::uint8_t> unicode_to_cp437(char32_t cp);

// Appends the UTF-8 form of `cp`.
void append_utf8(std::string& out, char32_t cp);

// The UTF-8 sequence at the start of `bytes`: its length (1 to 4) with `cp` set;
// 0 when the bytes are no valid UTF-8 there (an overlong form, a surrogate, a code
// point above U+10FFFF, a stray continuation byte); -1 when `bytes` ends inside a
// sequence that is valid so far.
int utf8_sequence(std::string_view bytes, char32_t& cp);

}  // namespace corvina::platform
