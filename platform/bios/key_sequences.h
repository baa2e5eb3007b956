#pragma once
// What terminals send for keys, as data: for each sequence, byte or code point the
// key it stands for, by the name of its row in the key table, and the shift flags it
// carries of its own. The decoder (key_decoder.cpp) reads the bytes; these tables
// say what they mean.
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvina::platform {

struct SequenceKey {
  std::string_view name;
  std::uint8_t shift = 0;
};

// CSI number ~ (and rxvt's ^ $ @ endings).
std::optional<SequenceKey> tilde_sequence_key(long number);
// CSI ... final, by its final byte.
std::optional<SequenceKey> csi_final_key(char final);
// SS3 final.
std::optional<SequenceKey> ss3_final_key(char final);
// The Linux console's F1 to F5: CSI [ A to E.
std::optional<SequenceKey> console_function_key(char final);
// A key the kitty protocol numbers in the private use area: its keypad.
std::optional<SequenceKey> kitty_functional_key(long code);
// The control code points that the kitty protocol and modifyOtherKeys send for keys
// of their own (Esc, Enter, Tab, Backspace).
std::optional<SequenceKey> control_codepoint_key(long code);
// The C0 control bytes (and DEL) that are no Ctrl letter.
std::optional<SequenceKey> control_byte_key(unsigned char c);

}  // namespace corvina::platform
