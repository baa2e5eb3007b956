#pragma once
// The BIOS keyboard codes of every key of a PC keyboard (101/102 keys), as the
// keyboard interrupt puts them in the type-ahead buffer: scan code in the high byte,
// character in the low byte. One row per key with its code alone and with Shift,
// Ctrl and Alt held; 0 where the BIOS gives no code for that combination. The grey
// cursor keys give 0 in the low byte (as interrupt 16h function 00h reports them).
//
// Key names for lookups are the row names below, case-insensitive ("A", "F10",
// "PgDn", "Pad5"), with modifier prefixes "Shift+", "Ctrl+", "Alt+", "CapsLock+",
// "NumLock+", "ScrollLock+" in any order: bios_key("Ctrl+PgDn") == 0x7600.
// A single shifted character names its key with Shift: key_press("!") is Shift+1.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/host_parts.h"

namespace corvina::platform {

// How the lock keys act on a row: Caps Lock swaps the case of letters, Num Lock
// turns the keypad's cursor keys into digits.
enum class KeyKind : std::uint8_t { other, letter, keypad };

struct KeyRow {
  std::string_view name;
  std::uint16_t normal;
  std::uint16_t shift;
  std::uint16_t ctrl;
  std::uint16_t alt;
  KeyKind kind = KeyKind::other;
};

// Every key of the keyboard, in scan code order.
std::span<const KeyRow> key_rows();

// The row of a key name (no modifiers), or null.
const KeyRow* find_key_row(std::string_view name);

// The code the BIOS gives for `row` with the shift-flags byte `shift_state`:
// Alt wins over Ctrl, Ctrl over Shift; the lock bits act as Caps and Num Lock do.
std::uint16_t bios_code(const KeyRow& row, std::uint8_t shift_state);

// The key that types an ASCII character (32 to 126) and whether Shift is needed:
// '!' is Shift on the row "1", 'a' the row "A" alone, 'A' that row with Shift.
struct CharKey {
  const KeyRow* row = nullptr;
  bool shifted = false;
};
CharKey key_for_char(char c);

// A key given by name with its modifiers, as the key's row and the shift-flags byte
// in force (Shift is the left Shift key, 0x02); nothing for a name that is no key.
struct KeyStroke {
  const KeyRow* row = nullptr;
  std::uint8_t shift = 0;
};
std::optional<KeyStroke> parse_key_stroke(std::string_view name);

// The BIOS code and shift-flags byte of a named keystroke. Throws
// std::invalid_argument for a name that is no key; the code is 0 where the BIOS
// gives none (Ctrl+1).
Key key_press(std::string_view name);
std::uint16_t bios_key(std::string_view name);

}  // namespace corvina::platform
