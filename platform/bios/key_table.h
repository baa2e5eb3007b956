#pragma once
// The BIOS keyboard codes of every key of a PC keyboard (101/102 keys), as the
// keyboard interrupt puts them in the type-ahead buffer: scan code in the high byte,
// character in the low byte. One row per key with its code alone and with Shift,
// Ctrl and Alt held; 0 where the BIOS gives no code for that combination. The grey
// cursor keys give 0 in the low byte (as interrupt 16h function 00h reports them).
//
// Key names for lookups are the row names, case-insensitive ("A", "F10", "PgDn",
// "Pad5"), with modifier prefixes "Shift+", "Ctrl+", "Alt+", "CapsLock+",
// "NumLock+", "ScrollLock+" in any order: bios_key("Ctrl+PgDn") == 0x7600.
// A single shifted character names its key with Shift: key_press("!") is Shift+1.
//
// The program's own code names its keys with key_code, which is looked up while
// compiling: key_code("Ctrl+PgDn") is 0x7600, and a name that is no key, or a key
// the BIOS gives no code for, does not compile.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host_api/host_parts.h"
#include "platform/bios/key_rows.h"

namespace corvina::platform {

namespace key_data {

constexpr char lower_case(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_case(a[i]) != lower_case(b[i])) return false;
  }
  return true;
}

constexpr bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() > prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace key_data

namespace key_data {

// The lookups work on row indices (-1: none), so that they can run while compiling
// also where the sanitizers make pointer comparisons a run-time matter.
constexpr int row_index(std::string_view name) {
  for (const Alias& a : aliases) {
    if (equal_ignoring_case(name, a.alias)) name = a.name;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (equal_ignoring_case(name, rows[i].name)) return static_cast<int>(i);
  }
  return -1;
}

// The main key that types an ASCII character, and whether Shift is needed.
constexpr int char_row_index(char c, bool& shifted) {
  const auto wanted = static_cast<unsigned char>(c);
  if (wanted < 32 || wanted >= 127) return -1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].kind == KeyKind::keypad) continue;
    shifted = (rows[i].normal & 0xFF) != wanted;
    if (!shifted || (rows[i].shift & 0xFF) == wanted) return static_cast<int>(i);
  }
  return -1;
}

struct StrokeIndex {
  int row = -1;
  std::uint8_t shift = 0;
};
constexpr StrokeIndex parse_stroke(std::string_view name) {
  std::uint8_t shift = 0;
  for (bool more = true; more;) {
    more = false;
    for (const Modifier& m : modifiers) {
      if (starts_with_ignoring_case(name, m.prefix)) {
        shift |= m.bit;
        name.remove_prefix(m.prefix.size());
        more = true;
      }
    }
  }
  int row = row_index(name);
  if (row < 0 && name.size() == 1) {
    bool shifted = false;
    row = char_row_index(name[0], shifted);
    if (row >= 0 && shifted) shift |= shift_left;
  }
  return {row, shift};
}

}  // namespace key_data

// Every key of the keyboard, in scan code order.
constexpr std::span<const KeyRow> key_rows() { return key_data::rows; }

// The row of a key name (no modifiers), or null.
constexpr const KeyRow* find_key_row(std::string_view name) {
  const int i = key_data::row_index(name);
  return i < 0 ? nullptr : &key_data::rows[static_cast<std::size_t>(i)];
}

// The code the BIOS gives for `row` with the shift-flags byte `shift_state`:
// Alt wins over Ctrl, Ctrl over Shift; the lock bits act as Caps and Num Lock do.
constexpr std::uint16_t bios_code(const KeyRow& row, std::uint8_t shift_state) {
  if (shift_state & shift_alt) return row.alt;
  if (shift_state & shift_ctrl) return row.ctrl;
  bool shifted = (shift_state & (shift_left | shift_right)) != 0;
  if (row.kind == KeyKind::letter && (shift_state & shift_caps_lock)) shifted = !shifted;
  if (row.kind == KeyKind::keypad && (shift_state & shift_num_lock)) shifted = !shifted;
  return shifted ? row.shift : row.normal;
}

// The key that types an ASCII character (32 to 126) and whether Shift is needed:
// '!' is Shift on the row "1", 'a' the row "A" alone, 'A' that row with Shift. The
// main keys type the characters, not the keypad.
struct CharKey {
  const KeyRow* row = nullptr;
  bool shifted = false;
};
constexpr CharKey key_for_char(char c) {
  bool shifted = false;
  const int i = key_data::char_row_index(c, shifted);
  if (i < 0) return {};
  return {&key_data::rows[static_cast<std::size_t>(i)], shifted};
}

// A key given by name with its modifiers, as the key's row and the shift-flags byte
// in force (Shift is the left Shift key, 0x02); nothing for a name that is no key.
struct KeyStroke {
  const KeyRow* row = nullptr;
  std::uint8_t shift = 0;
};
constexpr std::optional<KeyStroke> parse_key_stroke(std::string_view name) {
  const key_data::StrokeIndex stroke = key_data::parse_stroke(name);
  if (stroke.row < 0) return std::nullopt;
  return KeyStroke{&key_data::rows[static_cast<std::size_t>(stroke.row)], stroke.shift};
}

// The BIOS code of a named key, for the program's own key constants. Evaluated while
// compiling; the throws only stop the compilation of a name that has no code.
consteval std::uint16_t key_code(std::string_view name) {
  const key_data::StrokeIndex stroke = key_data::parse_stroke(name);
  if (stroke.row < 0) throw "key_code: no key has this name";
  const std::uint16_t code = bios_code(key_data::rows[static_cast<std::size_t>(stroke.row)], stroke.shift);
  if (code == 0) throw "key_code: the BIOS gives no code for this key";
  return code;
}

// The two halves of a BIOS code: the scan code that a character read gives after
// its 0, and the character.
constexpr std::uint8_t scan_of(std::uint16_t code) { return static_cast<std::uint8_t>(code >> 8); }
constexpr std::uint8_t char_of(std::uint16_t code) { return static_cast<std::uint8_t>(code & 0xFF); }

// The keys the program reads as characters (Console::getch and the dialogs' answer
// keys), named once: the character of a key that has one, and for a key without one
// the lead a character read gives before its scan code.
namespace key_char {
inline constexpr int enter = char_of(key_code("Enter"));
inline constexpr int esc = char_of(key_code("Esc"));
inline constexpr int backspace = char_of(key_code("Backspace"));
// 0 leads the scan code of a key without a character; 224 leads that of a grey key
// of the enhanced keyboard where the BIOS hands it on as it is.
inline constexpr int extended_lead = 0;
inline constexpr int grey_lead = 0xE0;
constexpr bool leads_scan_code(int c) { return c == extended_lead || c == grey_lead; }
}  // namespace key_char

// The scan codes that follow the lead, of the keys without a character the dialogs
// and the typed lines act on.
namespace key_scan {
inline constexpr int f1 = scan_of(key_code("F1"));
inline constexpr int home = scan_of(key_code("Home"));
inline constexpr int left = scan_of(key_code("Left"));
inline constexpr int right = scan_of(key_code("Right"));
inline constexpr int end = scan_of(key_code("End"));
inline constexpr int del = scan_of(key_code("Del"));
inline constexpr int ctrl_end = scan_of(key_code("Ctrl+End"));
inline constexpr int ctrl_home = scan_of(key_code("Ctrl+Home"));
}  // namespace key_scan

// The BIOS code and shift-flags byte of a named keystroke, for names known only at
// run time (test scripts). Throws std::invalid_argument for a name that is no key;
// the code is 0 where the BIOS gives none (Ctrl+1).
Key key_press(std::string_view name);
std::uint16_t bios_key(std::string_view name);

// The name of the key that gives `code`, for messages: "Ctrl+PgDn", "Shift+A", "F1";
// the grey key's name where the keypad gives the same code; the code in hex
// ("0x0041") when no key gives it.
std::string key_name(std::uint16_t code);

}  // namespace corvina::platform
