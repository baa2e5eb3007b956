// The decoder keeps the bytes fed to it, the paste it is in and the sequence it is
// dropping; what the bytes at the start mean comes from the parser (key_parser.h).
#include "platform/bios/key_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/bios/key_parser.h"
#include "platform/bios/key_table.h"

namespace corvina::platform {

namespace {

using key_parser::esc;
using key_parser::is_final_byte;
using key_parser::is_intermediate_byte;
using key_parser::is_param_byte;
using key_parser::max_sequence;
using key_parser::paste_end;
using key_parser::Press;
using key_parser::Status;

constexpr std::array alternatives{
    KeyAlternative{"Shift+F11", "Ctrl+M"},
    KeyAlternative{"Alt+Shift+M", "Ctrl+M"},
    KeyAlternative{"Shift+F12", "Ctrl+Esc"},
    KeyAlternative{"Alt+Shift+R", "Ctrl+Alt+R"},
};

constexpr std::uint8_t held_keys = shift_left | shift_right | shift_ctrl | shift_alt;

struct ResolvedAlternative {
  KeyStroke press;
  KeyStroke gives;
};

std::vector<ResolvedAlternative> resolve_alternatives() {
  std::vector<ResolvedAlternative> resolved;
  for (const KeyAlternative& a : alternatives) {
    const auto press = parse_key_stroke(a.press);
    const auto gives = parse_key_stroke(a.stands_for);
    if (press && gives) resolved.push_back({*press, *gives});
  }
  return resolved;
}

std::optional<Key> key_of_press(const Press& press) {
  if (press.row == nullptr) return Key{press.code, press.shift, false, press.text};
  static const std::vector<ResolvedAlternative> resolved = resolve_alternatives();
  const auto held = static_cast<std::uint8_t>(press.shift & held_keys);
  const auto locks = static_cast<std::uint8_t>(press.shift & ~held_keys);
  for (const ResolvedAlternative& a : resolved) {
    if (a.press.row == press.row && a.press.shift == held) {
      const auto shift = static_cast<std::uint8_t>(a.gives.shift | locks);
      return Key{bios_code(*a.gives.row, shift), shift};
    }
  }
  const std::uint16_t code = bios_code(*press.row, press.shift);
  if (code == 0) return std::nullopt;  // the BIOS gives nothing for this combination
  return Key{code, press.shift};
}

// The part of a sequence that an over-long one is in when its first bytes are
// dropped: the rest is dropped by the same rules parse_csi and parse_ss3 follow.
KeyDecoder::Discard discard_state_of(std::string_view s) {
  if (s.size() > 2 && s[1] == esc) s.remove_prefix(1);  // Alt before the sequence
  if (s.size() < 2) return KeyDecoder::Discard::none;
  if (s[1] == 'O') return KeyDecoder::Discard::ss3;
  std::size_t i = 2;
  const bool marked = i < s.size() && (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?');
  for (; i < s.size(); ++i) {
    if (is_intermediate_byte(s[i])) return KeyDecoder::Discard::csi_intermediates;
  }
  return marked ? KeyDecoder::Discard::csi_marked_params : KeyDecoder::Discard::csi_params;
}

// How many bytes at the end of `s` could be the start of the paste's end marker.
std::size_t partial_paste_end(std::string_view s) {
  for (std::size_t n = std::min(s.size(), paste_end.size() - 1); n > 0; --n) {
    if (s.substr(s.size() - n) == paste_end.substr(0, n)) return n;
  }
  return 0;
}

// The key a pasted character is typed as; none for control characters.
std::optional<Key> key_of_pasted(long cp) {
  if (cp >= 32 && cp < 127) {
    const CharKey typed = key_for_char(static_cast<char>(cp));
    if (typed.row == nullptr) return std::nullopt;
    const std::uint8_t shift = typed.shifted ? shift_left : 0;
    return Key{bios_code(*typed.row, shift), shift, true};
  }
  if (const auto press = key_parser::press_of_character(cp)) return Key{press->code, 0, true, press->text};
  return std::nullopt;
}

}  // namespace

std::span<const KeyAlternative> key_alternatives() { return alternatives; }

void KeyDecoder::feed(std::string_view bytes) {
  // Bytes already taken are dropped from the front now and then, not at every key,
  // so that a long paste costs time in proportion to its length.
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  } else if (head_ > 4096 && head_ > buffer_.size() / 2) {
    buffer_.erase(0, head_);
    head_ = 0;
  }
  buffer_.append(bytes);
}

void KeyDecoder::clear() {
  buffer_.clear();
  head_ = 0;
  discard_ = Discard::none;
  paste_ = false;
  paste_ended_line_ = false;
  kitty_reply_ = false;
  device_attributes_ = false;
  margins_reply_ = false;
}

bool KeyDecoder::skip_discarded() {
  const std::string_view rest = std::string_view(buffer_).substr(head_);
  std::size_t i = 0;
  for (; i < rest.size() && discard_ != Discard::none; ++i) {
    const char c = rest[i];
    switch (discard_) {
      case Discard::csi_params:
      case Discard::csi_marked_params:
        if (is_param_byte(c)) continue;
        if (c == '$' && discard_ == Discard::csi_params) {  // rxvt's Shift ending
          discard_ = Discard::none;
          continue;
        }
        if (is_intermediate_byte(c)) {
          discard_ = Discard::csi_intermediates;
          continue;
        }
        break;
      case Discard::csi_intermediates:
        if (is_intermediate_byte(c)) continue;
        break;
      case Discard::ss3:
        if (is_param_byte(c)) continue;
        break;
      case Discard::none:
        break;
    }
    // The end of the sequence: a final byte is its last byte, anything else is not
    // part of it.
    if (!is_final_byte(c)) --i;
    discard_ = Discard::none;
  }
  head_ += i;
  return discard_ == Discard::none;
}

std::optional<Key> KeyDecoder::next_pasted() {
  using key_parser::Utf8;
  for (;;) {
    const std::string_view rest = std::string_view(buffer_).substr(head_);
    if (rest.empty()) return std::nullopt;
    if (rest.substr(0, paste_end.size()) == paste_end) {
      head_ += paste_end.size();
      paste_ = false;
      paste_ended_line_ = false;
      return std::nullopt;
    }
    const std::size_t end = rest.find(paste_end);
    std::string_view text = rest.substr(0, end);
    if (end == std::string_view::npos) text.remove_suffix(partial_paste_end(text));
    if (text.empty()) return std::nullopt;  // the rest of the end marker is still to come
    const Utf8 u = key_parser::utf8_at(text);
    if (u.state == Utf8::State::incomplete && end == std::string_view::npos) return std::nullopt;  // more to come
    // A character broken off by the end marker is no character.
    const std::size_t length = u.state == Utf8::State::incomplete ? text.size() : u.length;
    const long cp = u.state == Utf8::State::complete ? static_cast<long>(u.cp) : -1;
    head_ += length;
    if (cp == '\r' || cp == '\n') paste_ended_line_ = true;
    if (paste_ended_line_) continue;
    if (auto key = key_of_pasted(cp)) return key;
  }
}

KeyDecoder::Step KeyDecoder::step_pasted() {
  if (auto key = next_pasted()) return {key, false};
  return {std::nullopt, paste_};  // still inside: waiting for more of the paste
}

KeyDecoder::Step KeyDecoder::step_discarded(bool timed_out) {
  if (skip_discarded()) return {};
  // What never came is not waited for: later bytes are new input.
  if (timed_out) discard_ = Discard::none;
  return {std::nullopt, true};
}

KeyDecoder::Step KeyDecoder::step_parsed(bool timed_out) {
  const std::string_view rest = std::string_view(buffer_).substr(head_);
  key_parser::Parsed p = key_parser::parse_one(rest, timed_out);
  if (p.status == Status::incomplete) {
    // A sequence is never this long: the rest of it is dropped as it comes, so the
    // same bytes give the same keys however the reads split them.
    if (rest.size() < max_sequence) return {std::nullopt, true};
    discard_ = discard_state_of(rest);
    head_ = buffer_.size();
    return {};
  }
  if (rest[0] == esc && p.length > max_sequence) p = key_parser::dropped(p.length);
  head_ += p.length;
  switch (p.status) {
    case Status::kitty_reply: kitty_reply_ = true; break;
    case Status::device_attributes: device_attributes_ = true; break;
    case Status::margins_reply: margins_reply_ = true; break;
    case Status::paste_start: paste_ = true; break;
    case Status::key: return {key_of_press(p.press), false};
    default: break;
  }
  return {};
}

std::optional<Key> KeyDecoder::next(bool timed_out) {
  while (head_ < buffer_.size()) {
    const Step step = paste_                       ? step_pasted()
                      : discard_ != Discard::none ? step_discarded(timed_out)
                                                   : step_parsed(timed_out);
    if (step.key || step.waits) return step.key;
  }
  if (head_ == buffer_.size() && head_ > 0) {
    buffer_.clear();
    head_ = 0;
  }
  return std::nullopt;
}

}  // namespace corvina::platform
