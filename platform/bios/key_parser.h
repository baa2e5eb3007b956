#pragma once
// The decoder's parser: what the bytes at the start of the input are, one key, a
// terminal's reply or a sequence to drop, and how many bytes that takes. The
// decoder (key_decoder.cpp) keeps the input, pastes and dropped sequences; what
// each sequence means is data in key_sequences.cpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/bios/key_rows.h"

namespace corvina::platform::key_parser {

constexpr char esc = 0x1B;
// Bracketed paste: CSI 200 ~ opens a paste, CSI 201 ~ closes it.
constexpr long paste_start_number = 200;
constexpr std::string_view paste_end = "\x1b[201~";
// Longer than any key sequence; an introducer followed by more parameter bytes than
// this is garbage, dropped up to its final byte.
constexpr std::size_t max_sequence = 64;

// A key as read from the terminal: the key's row and the shift flags, or (row null)
// a character beyond ASCII that no key of the keyboard types: its code page 437 form
// (■ where there is none) and the character itself.
struct Press {
  const KeyRow* row = nullptr;
  std::uint8_t shift = 0;
  std::uint16_t code = 0;
  char32_t text = 0;
};

enum class Status { key, drop, incomplete, kitty_reply, device_attributes, paste_start, margins_reply };

struct Parsed {
  Status status = Status::drop;
  std::size_t length = 0;
  Press press;
};

inline Parsed dropped(std::size_t length) { return {Status::drop, length, {}}; }

// What the bytes at the start of `s` (not empty) are; with `timed_out`, bytes that
// could begin a longer sequence are settled as what they are alone.
Parsed parse_one(std::string_view s, bool timed_out);

// The BIOS form of a character beyond ASCII (U+00A0 and up): its PC character, or ■.
std::optional<Press> press_of_character(long cp);

// One UTF-8 character at the start of `s` (not empty): complete, with its length and
// code point; incomplete (more bytes may finish it); or invalid, with the length of
// the bytes that belong to no character.
struct Utf8 {
  enum class State { complete, incomplete, invalid };
  State state = State::invalid;
  std::size_t length = 1;
  char32_t cp = 0;
};
Utf8 utf8_at(std::string_view s);

// The byte classes of ECMA-48's control sequences.
inline bool is_param_byte(char c) { return c >= 0x30 && c <= 0x3F; }
inline bool is_intermediate_byte(char c) { return c >= 0x20 && c <= 0x2F; }
inline bool is_final_byte(char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace corvina::platform::key_parser
