#pragma once
// BIOS codes of the keys the tests type, looked up by name in the keyboard's key
// table, so that each code is written down once.
#include <cstdint>

#include "platform/key_table.h"

namespace corvina::test::key {

inline const std::uint16_t esc = platform::bios_key("Esc");
inline const std::uint16_t enter = platform::bios_key("Enter");
inline const std::uint16_t ctrl_e = platform::bios_key("Ctrl+E");
inline const std::uint16_t ctrl_g = platform::bios_key("Ctrl+G");
inline const std::uint16_t ctrl_m = platform::bios_key("Ctrl+M");
inline const std::uint16_t ctrl_u = platform::bios_key("Ctrl+U");
inline const std::uint16_t alt_m = platform::bios_key("Alt+M");
inline const std::uint16_t alt_r = platform::bios_key("Alt+R");
inline const std::uint16_t alt_u = platform::bios_key("Alt+U");
inline const std::uint16_t f1 = platform::bios_key("F1");
inline const std::uint16_t f2 = platform::bios_key("F2");
inline const std::uint16_t f4 = platform::bios_key("F4");
inline const std::uint16_t f5 = platform::bios_key("F5");
inline const std::uint16_t f6 = platform::bios_key("F6");
inline const std::uint16_t f8 = platform::bios_key("F8");
inline const std::uint16_t f9 = platform::bios_key("F9");
inline const std::uint16_t f10 = platform::bios_key("F10");
inline const std::uint16_t up = platform::bios_key("Up");
inline const std::uint16_t down = platform::bios_key("Down");
inline const std::uint16_t pgup = platform::bios_key("PgUp");
inline const std::uint16_t pgdn = platform::bios_key("PgDn");
inline const std::uint16_t ctrl_pgup = platform::bios_key("Ctrl+PgUp");
inline const std::uint16_t ctrl_pgdn = platform::bios_key("Ctrl+PgDn");
inline const std::uint16_t left = platform::bios_key("Left");
inline const std::uint16_t right = platform::bios_key("Right");
inline const std::uint16_t home = platform::bios_key("Home");
inline const std::uint16_t end = platform::bios_key("End");
inline const std::uint16_t del = platform::bios_key("Del");
inline const std::uint16_t ins = platform::bios_key("Ins");
inline const std::uint16_t ctrl_home = platform::bios_key("Ctrl+Home");
inline const std::uint16_t ctrl_end = platform::bios_key("Ctrl+End");
inline const std::uint16_t tab = platform::bios_key("Tab");
inline const std::uint16_t backspace = platform::bios_key("Backspace");
// Letter keys pressed alone: the scan code with the lower-case character.
inline const std::uint16_t lower_a = platform::bios_key("A");
inline const std::uint16_t lower_y = platform::bios_key("Y");

// A printable character as a test types it, scan code left 0.
constexpr std::uint16_t letter(char c) { return static_cast<std::uint8_t>(c); }

}  // namespace corvina::test::key
