#include "platform/bios/key_parser.h"

#include <array>
#include <vector>

#include "platform/bios/cp437.h"
#include "platform/bios/key_sequences.h"
#include "platform/bios/key_table.h"

namespace corvina::platform::key_parser {

namespace {

// DECLRMM: the mode that lets a terminal scroll between left and right margins.
constexpr long left_right_margin_mode = 69;

// The code page 437 character that stands for a character the PC has none of.
constexpr std::uint16_t no_pc_glyph = 0xFE;  // ■

Parsed incomplete() { return {Status::incomplete, 0, {}}; }
Parsed status_of(Status status, std::size_t length) { return {status, length, {}}; }

Parsed key_of(const KeyRow* row, std::uint8_t shift, std::size_t length) {
  if (row == nullptr) return dropped(length);
  return {Status::key, length, {row, shift, 0}};
}

Parsed key_named(std::string_view name, std::uint8_t shift, std::size_t length) {
  return key_of(find_key_row(name), shift, length);
}

// The key a table names, with the shift flags of the sequence added to its own.
Parsed key_listed(const std::optional<SequenceKey>& key, std::uint8_t shift, std::size_t length) {
  if (!key) return dropped(length);
  return key_named(key->name, shift | key->shift, length);
}

// The shift flags of a modifier parameter: 1 + (shift 1, alt 2, ctrl 4, super 8,
// hyper 16, meta 32, caps lock 64, num lock 128). Super and hyper have no BIOS flag;
// meta is taken as Alt.
std::uint8_t shift_of_modifiers(long param) {
  if (param < 2) return 0;
  const long m = param - 1;
  std::uint8_t shift = 0;
  if (m & 1) shift |= shift_left;
  if (m & 2) shift |= shift_alt;
  if (m & 4) shift |= shift_ctrl;
  if (m & 32) shift |= shift_alt;
  if (m & 64) shift |= shift_caps_lock;
  if (m & 128) shift |= shift_num_lock;
  return shift;
}

// The numeric parameters of a sequence: fields split by ';', subfields by ':'.
// Absent numbers are -1; a number above max_number makes the parameters malformed.
constexpr long max_number = 99'999'999;
class Params {
 public:
  explicit Params(std::string_view text) {
    fields_.emplace_back(1, -1);
    for (char c : text) {
      if (c == ';') {
        fields_.emplace_back(1, -1);
      } else if (c == ':') {
        fields_.back().push_back(-1);
      } else if (c >= '0' && c <= '9') {
        long& n = fields_.back().back();
        if (n < 0) n = 0;
        // No key or report has a number this large: the sequence is garbage.
        if (n > (max_number - (c - '0')) / 10) {
          malformed_ = true;
        } else {
          n = n * 10 + (c - '0');
        }
      } else {
        malformed_ = true;  // '<', '=', '>', '?' inside the parameters
      }
    }
  }
  long get(std::size_t field, std::size_t sub = 0, long absent = -1) const {
    if (field >= fields_.size() || sub >= fields_[field].size()) return absent;
    const long n = fields_[field][sub];
    return n < 0 ? absent : n;
  }
  std::size_t count() const { return fields_.size(); }
  bool malformed() const { return malformed_; }

 private:
  std::vector<std::vector<long>> fields_;
  bool malformed_ = false;
};

// The key of a Unicode code point as the kitty protocol and modifyOtherKeys name it.
Parsed key_of_codepoint(long code, std::uint8_t shift, std::size_t length) {
  if (const auto control = control_codepoint_key(code)) return key_listed(control, shift, length);
  if (code >= 32 && code < 127) {
    const CharKey typed = key_for_char(static_cast<char>(code));
    return key_of(typed.row, typed.shifted ? (shift | shift_left) : shift, length);
  }
  if (const auto functional = kitty_functional_key(code)) return key_listed(functional, shift, length);
  if ((shift & (shift_ctrl | shift_alt)) == 0) {
    if (const auto press = press_of_character(code)) return {Status::key, length, *press};
  }
  return dropped(length);
}

// A mode report (DECRPM): 1 set, 2 reset, 3 always set; 0 and 4 cannot be used.
Parsed interpret_mode_report(std::string_view param_text, std::size_t length) {
  const Params params(param_text);
  const long value = params.get(1);
  if (params.get(0) == left_right_margin_mode && (value == 1 || value == 2 || value == 3)) {
    return status_of(Status::margins_reply, length);
  }
  return dropped(length);
}

// The keys of CSI ... ~: a paste's start, modifyOtherKeys (27;mods;code), or a key
// by its number.
Parsed interpret_tilde(const Params& params, std::size_t length) {
  if (params.count() == 1 && params.get(0) == paste_start_number) return status_of(Status::paste_start, length);
  if (params.get(0) == 27) return key_of_codepoint(params.get(2), shift_of_modifiers(params.get(1, 0, 1)), length);
  return key_listed(tilde_sequence_key(params.get(0)), shift_of_modifiers(params.get(1, 0, 1)), length);
}

// What a whole CSI sequence without marker or intermediates means.
Parsed interpret_plain_csi(std::string_view param_text, char final, std::size_t length) {
  const Params params(param_text);
  if (params.malformed()) return dropped(length);
  switch (final) {
    case 'u': {  // kitty: code[:alternates];mods[:event];text
      if (params.get(1, 1, 1) == 3) return dropped(length);  // a key release
      return key_of_codepoint(params.get(0), shift_of_modifiers(params.get(1, 0, 1)), length);
    }
    case '~': return interpret_tilde(params, length);
    case '^': return key_listed(tilde_sequence_key(params.get(0)), shift_ctrl, length);
    case '@': return key_listed(tilde_sequence_key(params.get(0)), shift_ctrl | shift_left, length);
    case '$': return key_listed(tilde_sequence_key(params.get(0)), shift_left, length);
    case 'R': return dropped(length);  // a cursor position report, never F3
    default: return key_listed(csi_final_key(final), shift_of_modifiers(params.get(1, 0, 1)), length);
  }
}

// What a whole CSI sequence means. `marker` is a private marker (< = > ?) or 0.
Parsed interpret_csi(char marker, std::string_view param_text, std::string_view intermediates,
                     char final, std::size_t length) {
  if (marker == '?' && final == 'u') return status_of(Status::kitty_reply, length);
  if (marker == '?' && final == 'c') return status_of(Status::device_attributes, length);
  if (marker == '?' && final == 'y' && intermediates == "$") return interpret_mode_report(param_text, length);
  if (marker != 0 || !intermediates.empty()) return dropped(length);
  return interpret_plain_csi(param_text, final, length);
}

// The Linux console's F1 to F5: CSI [ A to E; s[0..3) is CSI [.
Parsed parse_console_function(std::string_view s) {
  if (s.size() < 4) return incomplete();
  const char c = s[3];
  if (const auto key = console_function_key(c)) return key_listed(key, 0, 4);
  return is_final_byte(c) ? dropped(4) : dropped(3);
}

// CSI: s[0..2) is the introducer.
Parsed parse_csi(std::string_view s) {
  std::size_t i = 2;
  if (i < s.size() && s[i] == '[') return parse_console_function(s);
  char marker = 0;
  if (i < s.size() && (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?')) marker = s[i++];
  const std::size_t params_start = i;
  while (i < s.size() && is_param_byte(s[i])) ++i;
  const std::string_view params = s.substr(params_start, i - params_start);
  if (i < s.size() && marker == 0 && s[i] == '$') {  // rxvt: Shift with a CSI number key
    return interpret_csi(0, params, {}, '$', i + 1);
  }
  const std::size_t intermediates_start = i;
  while (i < s.size() && is_intermediate_byte(s[i])) ++i;
  if (i >= s.size()) return incomplete();
  if (!is_final_byte(s[i])) return dropped(i);  // broken off by a control byte
  return interpret_csi(marker, params, s.substr(intermediates_start, i - intermediates_start),
                       s[i], i + 1);
}

// SS3: s[0..2) is the introducer. Old xterms put a modifier number before the final.
Parsed parse_ss3(std::string_view s) {
  std::size_t i = 2;
  while (i < s.size() && is_param_byte(s[i])) ++i;
  if (i >= s.size()) return incomplete();
  if (!is_final_byte(s[i])) return dropped(i);
  const Params params(s.substr(2, i - 2));
  if (params.malformed()) return dropped(i + 1);
  const long mods = params.count() >= 2 ? params.get(1, 0, 1) : params.get(0, 0, 1);
  return key_listed(ss3_final_key(s[i]), shift_of_modifiers(mods), i + 1);
}

// One byte or UTF-8 character from s[at], not a sequence.
Parsed parse_plain(std::string_view s, std::size_t at, bool timed_out) {
  const auto c = static_cast<unsigned char>(s[at]);
  const std::size_t one = at + 1;
  if (const auto control = control_byte_key(c)) return key_listed(control, 0, one);
  if (c < 0x1B) {  // Ctrl with a letter (0x0A is Ctrl+J)
    const char name[1] = {static_cast<char>('A' + c - 1)};
    return key_named(std::string_view(name, 1), shift_ctrl, one);
  }
  if (c < 0x80) {
    const CharKey typed = key_for_char(static_cast<char>(c));
    return key_of(typed.row, typed.shifted ? shift_left : 0, one);
  }
  const Utf8 u = utf8_at(s.substr(at));
  switch (u.state) {
    case Utf8::State::invalid: return dropped(at + u.length);
    case Utf8::State::incomplete: return timed_out ? dropped(s.size()) : incomplete();
    case Utf8::State::complete: break;
  }
  return key_of_codepoint(static_cast<long>(u.cp), 0, at + u.length);
}

Parsed with_alt(Parsed p) {
  if (p.status != Status::key) return p;
  if (p.press.row == nullptr) return dropped(p.length);  // Alt with a character of its own
  p.press.shift |= shift_alt;
  return p;
}

Parsed parse_escape(std::string_view s, bool timed_out) {
  if (s.size() == 1) return timed_out ? key_named("Esc", 0, 1) : incomplete();
  const char c1 = s[1];
  if (c1 == '[' || c1 == 'O') {
    const Parsed p = c1 == '[' ? parse_csi(s) : parse_ss3(s);
    if (p.status != Status::incomplete || !timed_out) return p;
    if (s.size() == 2) return with_alt(parse_plain(s, 1, true));  // Alt+[ or Alt+Shift+O
    return dropped(s.size());
  }
  if (c1 == esc) {  // Esc before a sequence is Alt with that key; else two Esc keys
    if (s.size() == 2) return timed_out ? key_named("Esc", 0, 1) : incomplete();
    if (s[2] != '[' && s[2] != 'O') return key_named("Esc", 0, 1);
    Parsed inner = parse_escape(s.substr(1), timed_out);
    if (inner.status == Status::incomplete) return inner;
    inner.length += 1;
    return with_alt(inner);
  }
  return with_alt(parse_plain(s, 1, timed_out));
}

}  // namespace

// C1 control characters are no characters to type, and the private use area of
// U+E000 to U+F8FF is where the kitty protocol numbers its functional keys (F13,
// media keys, lone modifiers).
std::optional<Press> press_of_character(long cp) {
  if (cp < 0xA0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xE000 && cp <= 0xF8FF)) {
    return std::nullopt;
  }
  const auto ch = unicode_to_cp437(static_cast<char32_t>(cp));
  const std::uint16_t code = ch && *ch >= 0x80 ? *ch : no_pc_glyph;
  return Press{nullptr, 0, code, static_cast<char32_t>(cp)};
}

Utf8 utf8_at(std::string_view s) {
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return {Utf8::State::complete, 1, c};
  std::size_t n = 0;
  char32_t cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return {};
  }
  for (std::size_t k = 1; k < n; ++k) {
    if (k >= s.size()) return {Utf8::State::incomplete, k, 0};
    const auto cont = static_cast<unsigned char>(s[k]);
    if ((cont & 0xC0) != 0x80) return {Utf8::State::invalid, k, 0};
    cp = (cp << 6) | (cont & 0x3F);
  }
  return {Utf8::State::complete, n, cp};
}

Parsed parse_one(std::string_view s, bool timed_out) {
  if (s[0] == esc) return parse_escape(s, timed_out);
  return parse_plain(s, 0, timed_out);
}

}  // namespace corvina::platform::key_parser
