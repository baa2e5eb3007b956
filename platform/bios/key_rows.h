/*
 * Holds the fixed data that ties a key's name to its BIOS codes. A row gives one name four codes,
 * chosen by Shift, Ctrl and Alt, and a kind that tells how the lock keys affect it; letter_row and
 * pad_row build the rows whose kind is not the default. Other code joins on the name: the tables
 * in key_sequences.cpp produce names, and the parser looks up the row and keeps a pointer to it.
 * Codes do not identify a row, since Home and Pad7 share 0x4700 and differ in their Shift and Alt
 * codes. Everything is constexpr, so the tables need no set-up and do not change at run time.
 */
#pragma once
// The rows of the key table (platform/bios/key_table.h): every key of a PC keyboard with
// its BIOS codes, the other names of some keys, and the modifier prefixes of names.
// Data only, kept in a header so that names are looked up at compile time.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/host_api/host_parts.h"

namespace corvina::platform {

// How the lock keys act on a row: Caps Lock swaps the case of letters, Num Lock
// turns the keypad's cursor keys into digits.
enum class KeyKind : std::uint8_t { other, letter, keypad };

// A code holds the scan code in its high byte and the character in its low byte: for the key 1,
// 0x0231 is scan code 0x02 with '1' (0x31), and Shift gives 0x0221 with '!'. A low byte of 0 means
// the key yields no character, as in 0x3B00 for F1. A whole code of 0x0000 means that the
// combination has no code, as with Ctrl and 1. The field order matters, because the rows are
// filled in by position.
struct KeyRow {
  // The text by which other tables refer to the row, so renaming a key means changing
  // key_sequences.cpp and the aliases too. It views a string literal, which lives as long as the
  // program.
  std::string_view name;
  std::uint16_t normal;
  // On the keypad's digit keys this is the digit and normal is the cursor key: Pad7 has 0x4700
  // without Shift and 0x4737 with it.
  std::uint16_t shift;
  // The high byte is often not the key's own scan code here: Ctrl+Tab is 0x9400, though Tab itself
  // has scan code 0x0F.
  std::uint16_t ctrl;
  // Mostly a code without a character, but Space keeps 0x3920 here as in its other three codes.
  std::uint16_t alt;
  // The default lets a row written as KeyRow{...} leave the kind out, so a letter or keypad key
  // written that way would lose its lock handling.
  KeyKind kind = KeyKind::other;
};

namespace key_data {

// A letter key: its character, upper case with Shift, the control character with
// Ctrl, and the scan code alone with Alt.
constexpr KeyRow letter_row(std::string_view name, std::uint16_t scan) {
  // The name must start with a capital from A to Z, as all the arithmetic counts from 'A'. For Q
  // with scan code 0x10, lower is 0x71, upper 0x51, control 0x11 and high 0x1000, which gives the
  // codes 0x1071, 0x1051, 0x1011 and 0x1000.
  const auto lower = static_cast<std::uint16_t>(name[0] - 'A' + 'a');
  const auto upper = static_cast<std::uint16_t>(name[0]);
  // Counts letters from 1, so A gives 0x01 and Z gives 0x1A. The parser's Ctrl+letter case runs
  // the same sum backwards.
  const auto control = static_cast<std::uint16_t>(name[0] - 'A' + 1);
  // The scan code has to fit in one byte; higher bits would be cut off by the cast.
  const auto high = static_cast<std::uint16_t>(scan << 8);
  // The casts are required: | works on int, and brace initialisation refuses to narrow an int that
  // is not a constant.
  return {name, static_cast<std::uint16_t>(high | lower), static_cast<std::uint16_t>(high | upper),
          static_cast<std::uint16_t>(high | control), high, KeyKind::letter};
}

// Takes the codes as they are and only sets the kind. Keys such as Pad* and PadEnter have equal
// normal and shift codes, so for them it makes no difference which of the two is picked.
constexpr KeyRow pad_row(std::string_view name, std::uint16_t normal, std::uint16_t shift,
                     std::uint16_t ctrl, std::uint16_t alt) {
  return {name, normal, shift, ctrl, alt, KeyKind::keypad};
}

//                                     normal  shift   ctrl    alt
inline constexpr std::array rows{
    KeyRow{"Esc",                      0x011B, 0x011B, 0x011B, 0x0100},
    KeyRow{"1",                        0x0231, 0x0221, 0x0000, 0x7800},
    KeyRow{"2",                        0x0332, 0x0340, 0x0300, 0x7900},
    KeyRow{"3",                        0x0433, 0x0423, 0x0000, 0x7A00},
    KeyRow{"4",                        0x0534, 0x0524, 0x0000, 0x7B00},
    KeyRow{"5",                        0x0635, 0x0625, 0x0000, 0x7C00},
    KeyRow{"6",                        0x0736, 0x075E, 0x071E, 0x7D00},
    KeyRow{"7",                        0x0837, 0x0826, 0x0000, 0x7E00},
    KeyRow{"8",                        0x0938, 0x092A, 0x0000, 0x7F00},
    KeyRow{"9",                        0x0A39, 0x0A28, 0x0000, 0x8000},
    KeyRow{"0",                        0x0B30, 0x0B29, 0x0000, 0x8100},
    KeyRow{"-",                        0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    KeyRow{"=",                        0x0D3D, 0x0D2B, 0x0000, 0x8300},
    KeyRow{"Backspace",                0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    KeyRow{"Tab",                      0x0F09, 0x0F00, 0x9400, 0xA500},
    letter_row("Q", 0x10),
    letter_row("W", 0x11),
    letter_row("E", 0x12),
    letter_row("R", 0x13),
    letter_row("T", 0x14),
    letter_row("Y", 0x15),
    letter_row("U", 0x16),
    letter_row("I", 0x17),
    letter_row("O", 0x18),
    letter_row("P", 0x19),
    KeyRow{"[",                        0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    KeyRow{"]",                        0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    KeyRow{"Enter",                    0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    letter_row("A", 0x1E),
    letter_row("S", 0x1F),
    letter_row("D", 0x20),
    letter_row("F", 0x21),
    letter_row("G", 0x22),
    letter_row("H", 0x23),
    letter_row("J", 0x24),
    letter_row("K", 0x25),
    letter_row("L", 0x26),
    KeyRow{";",                        0x273B, 0x273A, 0x0000, 0x2700},
    KeyRow{"'",                        0x2827, 0x2822, 0x0000, 0x2800},
    KeyRow{"`",                        0x2960, 0x297E, 0x0000, 0x2900},
    KeyRow{"\\",                       0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    letter_row("Z", 0x2C),
    letter_row("X", 0x2D),
    letter_row("C", 0x2E),
    letter_row("V", 0x2F),
    letter_row("B", 0x30),
    letter_row("N", 0x31),
    letter_row("M", 0x32),
    KeyRow{",",                        0x332C, 0x333C, 0x0000, 0x3300},
    KeyRow{".",                        0x342E, 0x343E, 0x0000, 0x3400},
    KeyRow{"/",                        0x352F, 0x353F, 0x0000, 0x3500},
    pad_row("Pad*",                    0x372A, 0x372A, 0x9600, 0x3700),
    KeyRow{"Space",                    0x3920, 0x3920, 0x3920, 0x3920},
    KeyRow{"F1",                       0x3B00, 0x5400, 0x5E00, 0x6800},
    KeyRow{"F2",                       0x3C00, 0x5500, 0x5F00, 0x6900},
    KeyRow{"F3",                       0x3D00, 0x5600, 0x6000, 0x6A00},
    KeyRow{"F4",                       0x3E00, 0x5700, 0x6100, 0x6B00},
    KeyRow{"F5",                       0x3F00, 0x5800, 0x6200, 0x6C00},
    KeyRow{"F6",                       0x4000, 0x5900, 0x6300, 0x6D00},
    KeyRow{"F7",                       0x4100, 0x5A00, 0x6400, 0x6E00},
    KeyRow{"F8",                       0x4200, 0x5B00, 0x6500, 0x6F00},
    KeyRow{"F9",                       0x4300, 0x5C00, 0x6600, 0x7000},
    KeyRow{"F10",                      0x4400, 0x5D00, 0x6700, 0x7100},
    pad_row("Pad7",                    0x4700, 0x4737, 0x7700, 0x0000),
    pad_row("Pad8",                    0x4800, 0x4838, 0x8D00, 0x0000),
    pad_row("Pad9",                    0x4900, 0x4939, 0x8400, 0x0000),
    pad_row("Pad-",                    0x4A2D, 0x4A2D, 0x8E00, 0x4A00),
    pad_row("Pad4",                    0x4B00, 0x4B34, 0x7300, 0x0000),
    pad_row("Pad5",                    0x4C00, 0x4C35, 0x8F00, 0x0000),
    pad_row("Pad6",                    0x4D00, 0x4D36, 0x7400, 0x0000),
    pad_row("Pad+",                    0x4E2B, 0x4E2B, 0x9000, 0x4E00),
    pad_row("Pad1",                    0x4F00, 0x4F31, 0x7500, 0x0000),
    pad_row("Pad2",                    0x5000, 0x5032, 0x9100, 0x0000),
    pad_row("Pad3",                    0x5100, 0x5133, 0x7600, 0x0000),
    pad_row("Pad0",                    0x5200, 0x5230, 0x9200, 0x0000),
    pad_row("Pad.",                    0x5300, 0x532E, 0x9300, 0x0000),
    KeyRow{"F11",                      0x8500, 0x8700, 0x8900, 0x8B00},
    KeyRow{"F12",                      0x8600, 0x8800, 0x8A00, 0x8C00},
    // The grey keys of the enhanced keyboard.
    KeyRow{"Home",                     0x4700, 0x4700, 0x7700, 0x9700},
    KeyRow{"Up",                       0x4800, 0x4800, 0x8D00, 0x9800},
    KeyRow{"PgUp",                     0x4900, 0x4900, 0x8400, 0x9900},
    KeyRow{"Left",                     0x4B00, 0x4B00, 0x7300, 0x9B00},
    KeyRow{"Right",                    0x4D00, 0x4D00, 0x7400, 0x9D00},
    KeyRow{"End",                      0x4F00, 0x4F00, 0x7500, 0x9F00},
    KeyRow{"Down",                     0x5000, 0x5000, 0x9100, 0xA000},
    KeyRow{"PgDn",                     0x5100, 0x5100, 0x7600, 0xA100},
    KeyRow{"Ins",                      0x5200, 0x5200, 0x9200, 0xA200},
    KeyRow{"Del",                      0x5300, 0x5300, 0x9300, 0xA300},
    pad_row("Pad/",                    0xE02F, 0xE02F, 0x9500, 0xA400),
    pad_row("PadEnter",                    0xE00D, 0xE00D, 0xE00A, 0xA600),
};

// Other names people use for the same keys.
struct Alias {
  std::string_view alias;
  // Must be spelled exactly like a row's name; it leads to a row and not to another alias.
  std::string_view name;
};
// Minus and Equals give a word to keys whose row name is a punctuation mark. Each element names
// its type because std::array deduces its element type and size from the list.
inline constexpr std::array aliases{
    Alias{"Escape", "Esc"},     Alias{"Return", "Enter"},     Alias{"BS", "Backspace"},
    Alias{"PageUp", "PgUp"},    Alias{"PageDown", "PgDn"},    Alias{"Insert", "Ins"},
    Alias{"Delete", "Del"},     Alias{"Minus", "-"},          Alias{"Equals", "="},
};

// The prefix includes its '+', so it can be cut off the front of a name as a whole. Splitting at
// every '+' would break a name such as Ctrl+Pad+, where the last '+' belongs to the key.
struct Modifier {
  std::string_view prefix;
  // One of the shift flags of host_parts.h, the same ones the parser collects in Press::shift, so
  // that flags from either source can be combined with |.
  std::uint8_t bit;
};
// Shift stands for the left Shift flag, as it does in the parser. Scroll Lock can be named here,
// though the parser's modifier parameter has no bit that sets it.
inline constexpr std::array modifiers{
    Modifier{"Shift+", shift_left},          Modifier{"Ctrl+", shift_ctrl},
    Modifier{"Alt+", shift_alt},             Modifier{"CapsLock+", shift_caps_lock},
    Modifier{"NumLock+", shift_num_lock},    Modifier{"ScrollLock+", shift_scroll_lock},
};

}  // namespace key_data

}  // namespace corvina::platform
