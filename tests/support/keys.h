/*
 * Turns key names into 16-bit codes that tests push into the simulated keyboard, as the field
 * editor's tests do with sim.keys.push. A code holds the scan code in its high byte and the
 * character in its low byte, so 0x1F53 is scan code 0x1F with "S". The constexpr entries are
 * looked up during compilation, and letter() builds a code from a bare character without the
 * table. Its cast through uint8_t keeps a char above 0x7F from sign-extending into the scan code:
 * '\x82' gives 0x0082.
 */
#pragma once
// BIOS codes of the keys the tests type, looked up by name in the keyboard's key
// table, so that each code is written down once.
#include <cstdint>

#include "platform/bios/key_table.h"

namespace corvina::test::key {

inline constexpr std::uint16_t esc = platform::key_code("Esc");
inline constexpr std::uint16_t enter = platform::key_code("Enter");
inline constexpr std::uint16_t ctrl_e = platform::key_code("Ctrl+E");
inline constexpr std::uint16_t ctrl_g = platform::key_code("Ctrl+G");
// On a PC keyboard Ctrl+M and Enter both carry character 13; only the scan code in the high byte
// tells them apart.
inline constexpr std::uint16_t ctrl_m = platform::key_code("Ctrl+M");
inline constexpr std::uint16_t ctrl_u = platform::key_code("Ctrl+U");
inline constexpr std::uint16_t alt_m = platform::key_code("Alt+M");
inline constexpr std::uint16_t alt_r = platform::key_code("Alt+R");
inline constexpr std::uint16_t alt_u = platform::key_code("Alt+U");
// The function keys are const rather than constexpr, so their lookup through bios_key need not be
// a constant expression.
inline const std::uint16_t f1 = platform::bios_key("F1");
inline const std::uint16_t f2 = platform::bios_key("F2");
inline const std::uint16_t f4 = platform::bios_key("F4");
inline const std::uint16_t f5 = platform::bios_key("F5");
inline const std::uint16_t f6 = platform::bios_key("F6");
inline const std::uint16_t f8 = platform::bios_key("F8");
inline const std::uint16_t f9 = platform::bios_key("F9");
inline const std::uint16_t f10 = platform::bios_key("F10");
inline constexpr std::uint16_t up = platform::key_code("Up");
inline constexpr std::uint16_t down = platform::key_code("Down");
inline constexpr std::uint16_t pgup = platform::key_code("PgUp");
inline constexpr std::uint16_t pgdn = platform::key_code("PgDn");
inline constexpr std::uint16_t ctrl_pgup = platform::key_code("Ctrl+PgUp");
inline constexpr std::uint16_t ctrl_pgdn = platform::key_code("Ctrl+PgDn");
inline constexpr std::uint16_t left = platform::key_code("Left");
inline constexpr std::uint16_t right = platform::key_code("Right");
inline constexpr std::uint16_t home = platform::key_code("Home");
inline constexpr std::uint16_t end = platform::key_code("End");
inline constexpr std::uint16_t del = platform::key_code("Del");
inline constexpr std::uint16_t ins = platform::key_code("Ins");
inline constexpr std::uint16_t ctrl_home = platform::key_code("Ctrl+Home");
inline constexpr std::uint16_t ctrl_end = platform::key_code("Ctrl+End");
inline constexpr std::uint16_t tab = platform::key_code("Tab");
inline constexpr std::uint16_t backspace = platform::key_code("Backspace");
// Letter keys pressed alone: the scan code with the lower-case character.
inline constexpr std::uint16_t lower_a = platform::key_code("A");
// Not interchangeable with letter('y'), which is 0x0079 with no scan code.
inline constexpr std::uint16_t lower_y = platform::key_code("Y");

// A printable character as a test types it, scan code left 0.
constexpr std::uint16_t letter(char c) { return static_cast<std::uint8_t>(c); }

}  // namespace corvina::test::key
