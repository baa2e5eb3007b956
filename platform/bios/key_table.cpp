/*
 * Translates between key names and BIOS codes at run time. A name is parsed into a row and a shift
 * byte, which give the code; a name without a row throws. A code is searched for among the main
 * and grey keys, then on the keypad, and otherwise written in hex.
 */
#include "platform/bios/key_table.h"

#include <cstdio>
#include <stdexcept>

namespace corvina::platform {

namespace {

struct Combination {
  std::uint16_t KeyRow::*code;
  std::string_view prefix;
};
// Checked in this order, so that a code the plain key gives is named without a
// modifier (Esc, not Ctrl+Esc).
constexpr Combination combinations[] = {
    {&KeyRow::normal, ""}, {&KeyRow::shift, "Shift+"}, {&KeyRow::ctrl, "Ctrl+"}, {&KeyRow::alt, "Alt+"}};

std::string name_among(std::uint16_t code, bool keypad) {
  for (const Combination& c : combinations) {
    for (const KeyRow& row : key_rows()) {
      if ((row.kind == KeyKind::keypad) == keypad && row.*c.code == code) {
        return std::string(c.prefix) + std::string(row.name);
      }
    }
  }
  return {};
}

}  // namespace

Key key_press(std::string_view name) {
  if (auto stroke = parse_key_stroke(name)) return Key{bios_code(*stroke->row, stroke->shift), stroke->shift};
  throw std::invalid_argument("no such key: " + std::string(name));
}

std::uint16_t bios_key(std::string_view name) { return key_press(name).code; }

std::string key_name(std::uint16_t code) {
  // Zero fills the rows where a combination has no code, so a search for it would name an
  // unrelated key; it comes out as "0x0000".
  if (code != 0) {
    if (std::string name = name_among(code, false); !name.empty()) return name;
    if (std::string name = name_among(code, true); !name.empty()) return name;
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(code));
  return hex;
}

}  // namespace corvina::platform
