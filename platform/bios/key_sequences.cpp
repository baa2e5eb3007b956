/*
 * Turns the numbers, final bytes and code points that the parser has isolated into a key name and
 * the shift flags they imply. Most lookups are a linear search through a small constexpr table, by
 * number or by final byte; the kitty keypad is one unbroken run of codes and is indexed instead.
 * An empty result means that the table has no such key, and the parser then drops the sequence or
 * tries another reading of it. For a match, the parser adds the flags of the sequence's modifier
 * parameter and finds the row by name, so every name here has to exist in key_rows.h.
 */
#include "platform/bios/key_sequences.h"

#include <array>

#include "platform/host_api/host_parts.h"

namespace corvina::platform {

namespace {

// rxvt gives Shift+F3 to Shift+F10 numbers of their own; 23 and 24 are F11 and F12
// as in xterm.
struct NumberedKey {
  // Wide enough for CSI parameters and code points alike. The parser passes -1 for an absent
  // parameter, which matches no entry.
  long number;
  SequenceKey key;
};
// Also serves the endings ^, $ and @, whose flags are added to those listed: CSI 25 ^ is F3 with
// Shift from the table and Ctrl from the ending. With a modifier, CSI 5;5 ~ is PgUp with Ctrl, as
// 5 - 1 = 4 is the Ctrl bit. The numbers 27 and 200 are absent because the parser handles them
// before it looks here.
constexpr std::array tilde_keys{
    NumberedKey{1, {"Home"}},   NumberedKey{2, {"Ins"}},    NumberedKey{3, {"Del"}},
    NumberedKey{4, {"End"}},    NumberedKey{5, {"PgUp"}},   NumberedKey{6, {"PgDn"}},
    NumberedKey{7, {"Home"}},   NumberedKey{8, {"End"}},    NumberedKey{11, {"F1"}},
    NumberedKey{12, {"F2"}},    NumberedKey{13, {"F3"}},    NumberedKey{14, {"F4"}},
    NumberedKey{15, {"F5"}},    NumberedKey{17, {"F6"}},    NumberedKey{18, {"F7"}},
    NumberedKey{19, {"F8"}},    NumberedKey{20, {"F9"}},    NumberedKey{21, {"F10"}},
    NumberedKey{23, {"F11"}},   NumberedKey{24, {"F12"}},   NumberedKey{25, {"F3", shift_left}},
    NumberedKey{26, {"F4", shift_left}}, NumberedKey{28, {"F5", shift_left}}, NumberedKey{29, {"F6", shift_left}},
    NumberedKey{31, {"F7", shift_left}}, NumberedKey{32, {"F8", shift_left}}, NumberedKey{33, {"F9", shift_left}},
    NumberedKey{34, {"F10", shift_left}},
};

// The same letter can mean different keys after different introducers, so each introducer has a
// table of its own: 'A' is Up after CSI but F1 after CSI [.
struct FinalKey {
  char final;
  SequenceKey key;
};
// 'R' is left out because the parser takes CSI R as a cursor position report; F3 comes as SS3 R or
// CSI 13 ~.
constexpr std::array csi_final_keys{
    FinalKey{'A', {"Up"}},   FinalKey{'B', {"Down"}},  FinalKey{'C', {"Right"}},
    FinalKey{'D', {"Left"}}, FinalKey{'E', {"Pad5"}},  FinalKey{'F', {"End"}},
    FinalKey{'H', {"Home"}}, FinalKey{'P', {"F1"}},    FinalKey{'Q', {"F2"}},
    FinalKey{'S', {"F4"}},   FinalKey{'Z', {"Tab", shift_left}},
    // rxvt: Shift with the cursor keys
    FinalKey{'a', {"Up", shift_left}},   FinalKey{'b', {"Down", shift_left}},
    FinalKey{'c', {"Right", shift_left}}, FinalKey{'d', {"Left", shift_left}},
};
// The keypad digits and the point carry Num Lock so that they come out as characters and not as
// cursor keys: 'p' means the 0 of Pad0, not Ins. The operator keys need no flag, as their normal
// and shift codes are equal.
constexpr std::array ss3_final_keys{
    FinalKey{'A', {"Up"}},   FinalKey{'B', {"Down"}},  FinalKey{'C', {"Right"}},
    FinalKey{'D', {"Left"}}, FinalKey{'E', {"Pad5"}},  FinalKey{'F', {"End"}},
    FinalKey{'H', {"Home"}}, FinalKey{'P', {"F1"}},    FinalKey{'Q', {"F2"}},
    FinalKey{'R', {"F3"}},   FinalKey{'S', {"F4"}},    FinalKey{'M', {"PadEnter"}},
    // rxvt: Ctrl with the cursor keys
    FinalKey{'a', {"Up", shift_ctrl}},   FinalKey{'b', {"Down", shift_ctrl}},
    FinalKey{'c', {"Right", shift_ctrl}}, FinalKey{'d', {"Left", shift_ctrl}},
    // the application keypad
    FinalKey{'j', {"Pad*"}}, FinalKey{'k', {"Pad+"}}, FinalKey{'m', {"Pad-"}},
    FinalKey{'n', {"Pad.", shift_num_lock}}, FinalKey{'o', {"Pad/"}},
    FinalKey{'p', {"Pad0", shift_num_lock}}, FinalKey{'q', {"Pad1", shift_num_lock}},
    FinalKey{'r', {"Pad2", shift_num_lock}}, FinalKey{'s', {"Pad3", shift_num_lock}},
    FinalKey{'t', {"Pad4", shift_num_lock}}, FinalKey{'u', {"Pad5", shift_num_lock}},
    FinalKey{'v', {"Pad6", shift_num_lock}}, FinalKey{'w', {"Pad7", shift_num_lock}},
    FinalKey{'x', {"Pad8", shift_num_lock}}, FinalKey{'y', {"Pad9", shift_num_lock}},
};
constexpr std::array console_function_keys{
    FinalKey{'A', {"F1"}}, FinalKey{'B', {"F2"}}, FinalKey{'C', {"F3"}}, FinalKey{'D', {"F4"}}, FinalKey{'E', {"F5"}},
};

// Keypad keys of the kitty protocol, from KP_0 (57399) on; KP_EQUAL and KP_SEPARATOR
// have no key of the PC's.
constexpr std::array<std::string_view, 29> kitty_keypad{
    "Pad0", "Pad1", "Pad2", "Pad3", "Pad4", "Pad5",   "Pad6",  "Pad7", "Pad8", "Pad9",
    "Pad.", "Pad/", "Pad*", "Pad-", "Pad+", "PadEnter", "",    "",
    "Pad4", "Pad6", "Pad8", "Pad2", "Pad9", "Pad3",   "Pad7",  "Pad1", "Pad0", "Pad.",
    "Pad5"};
// The code minus this is the index: 57414 gives 15, PadEnter. The cursor forms further on reuse
// the digit keys' names, so 57399 and 57425 both give Pad0, and Num Lock can come only from the
// modifier parameter.
constexpr long kitty_keypad_first = 57399;

// Holds no flags, since the modifiers come as a parameter: CSI 27;5;9 ~ is Tab with Ctrl. Plain
// input bytes use control_byte_keys instead, where a byte such as 0x1C implies Ctrl by itself.
constexpr std::array control_codepoint_keys{
    NumberedKey{27, {"Esc"}}, NumberedKey{13, {"Enter"}}, NumberedKey{9, {"Tab"}},
    NumberedKey{8, {"Backspace"}}, NumberedKey{127, {"Backspace"}},
};

// The rest below 0x1B are Ctrl with a letter (0x0A is Ctrl+J).
constexpr std::array control_byte_keys{
    NumberedKey{0x00, {"Space", shift_ctrl}}, NumberedKey{0x08, {"Backspace"}}, NumberedKey{0x7F, {"Backspace"}},
    NumberedKey{0x09, {"Tab"}},               NumberedKey{0x0D, {"Enter"}},     NumberedKey{0x1C, {"\\", shift_ctrl}},
    NumberedKey{0x1D, {"]", shift_ctrl}},     NumberedKey{0x1E, {"6", shift_ctrl}}, NumberedKey{0x1F, {"-", shift_ctrl}},
};

// The first match wins, so a number listed twice would hide its later entry. N is deduced, which
// lets one search serve tables of different sizes.
template <std::size_t N>
std::optional<SequenceKey> numbered(const std::array<NumberedKey, N>& table, long number) {
  for (const NumberedKey& k : table) {
    if (k.number == number) return k.key;
  }
  return std::nullopt;
}

// Compares the exact byte, so case counts: after SS3, 'A' is Up and 'a' is Ctrl+Up.
template <std::size_t N>
std::optional<SequenceKey> by_final(const std::array<FinalKey, N>& table, char final) {
  for (const FinalKey& k : table) {
    if (k.final == final) return k.key;
  }
  return std::nullopt;
}

}  // namespace

std::optional<SequenceKey> tilde_sequence_key(long number) { return numbered(tilde_keys, number); }
std::optional<SequenceKey> csi_final_key(char final) { return by_final(csi_final_keys, final); }
std::optional<SequenceKey> ss3_final_key(char final) { return by_final(ss3_final_keys, final); }
std::optional<SequenceKey> console_function_key(char final) { return by_final(console_function_keys, final); }
std::optional<SequenceKey> control_codepoint_key(long code) { return numbered(control_codepoint_keys, code); }
std::optional<SequenceKey> control_byte_key(unsigned char c) { return numbered(control_byte_keys, c); }

std::optional<SequenceKey> kitty_functional_key(long code) {
  // The range check must come first, as the index below is not checked and a smaller code would
  // wrap to a huge one. With 29 entries the last code accepted is 57427.
  if (code < kitty_keypad_first || code >= kitty_keypad_first + static_cast<long>(kitty_keypad.size())) {
    return std::nullopt;
  }
  const std::string_view name = kitty_keypad[static_cast<std::size_t>(code - kitty_keypad_first)];
  if (name.empty()) return std::nullopt;
  return SequenceKey{name};
}

}  // namespace corvina::platform
