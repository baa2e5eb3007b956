#include "platform/bios/key_decoder.h"

#include <array>
#include <vector>

#include "platform/bios/cp437.h"
#include "platform/bios/key_table.h"

namespace corvina::platform {

namespace {

constexpr char esc = 0x1B;
// Bracketed paste: CSI 200 ~ opens a paste, CSI 201 ~ closes it.
constexpr long paste_start_number = 200;
constexpr std::string_view paste_end = "\x1b[201~";
// DECLRMM: the mode that lets a terminal scroll between left and right margins.
constexpr long left_right_margin_mode = 69;
// Longer than any key sequence; an introducer followed by more parameter bytes than
// this is garbage, dropped up to its final byte.
constexpr std::size_t max_sequence = 64;

constexpr std::array alternatives{
    KeyAlternative{"Shift+F11", "Ctrl+M"},
    KeyAlternative{"Alt+Shift+M", "Ctrl+M"},
    KeyAlternative{"Shift+F12", "Ctrl+Esc"},
    KeyAlternative{"Alt+Shift+R", "Ctrl+Alt+R"},
};

constexpr std::uint8_t held_keys = shift_left | shift_right | shift_ctrl | shift_alt;

// A key as read from the terminal: the key's row and the shift flags, or (row null)
// a character beyond ASCII that no key of the keyboard types: its code page 437 form
// (■ where there is none) and the character itself.
struct Press {
  const KeyRow* row = nullptr;
  std::uint8_t shift = 0;
  std::uint16_t code = 0;
  char32_t text = 0;
};

// The code page 437 character that stands for a character the PC has none of.
constexpr std::uint16_t no_pc_glyph = 0xFE;  // ■

// The BIOS form of a character beyond ASCII (U+00A0 and up): its PC character, or ■.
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

enum class Status { key, drop, incomplete, kitty_reply, device_attributes, paste_start, margins_reply };

struct Parsed {
  Status status = Status::drop;
  std::size_t length = 0;
  Press press;
};

Parsed incomplete() { return {Status::incomplete, 0, {}}; }
Parsed dropped(std::size_t length) { return {Status::drop, length, {}}; }
Parsed status_of(Status status, std::size_t length) { return {status, length, {}}; }

Parsed key_of(const KeyRow* row, std::uint8_t shift, std::size_t length) {
  if (row == nullptr) return dropped(length);
  return {Status::key, length, {row, shift, 0}};
}

Parsed key_named(std::string_view name, std::uint8_t shift, std::size_t length) {
  return key_of(find_key_row(name), shift, length);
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

// Keypad keys of the kitty protocol, from KP_0 (57399) on.
constexpr std::array<std::string_view, 29> kitty_keypad{
    "Pad0", "Pad1", "Pad2", "Pad3", "Pad4", "Pad5",   "Pad6",  "Pad7", "Pad8", "Pad9",
    "Pad.", "Pad/", "Pad*", "Pad-", "Pad+", "PadEnter", "",    "",     // KP_EQUAL, KP_SEPARATOR
    "Pad4", "Pad6", "Pad8", "Pad2", "Pad9", "Pad3",   "Pad7",  "Pad1", "Pad0", "Pad.",
    "Pad5"};
constexpr long kitty_keypad_first = 57399;

// The key of a Unicode code point as the kitty protocol and modifyOtherKeys name it.
Parsed key_of_codepoint(long code, std::uint8_t shift, std::size_t length) {
  switch (code) {
    case 27: return key_named("Esc", shift, length);
    case 13: return key_named("Enter", shift, length);
    case 9: return key_named("Tab", shift, length);
    case 8:
    case 127: return key_named("Backspace", shift, length);
    default: break;
  }
  if (code >= 32 && code < 127) {
    const CharKey typed = key_for_char(static_cast<char>(code));
    return key_of(typed.row, typed.shifted ? (shift | shift_left) : shift, length);
  }
  if (code >= kitty_keypad_first && code < kitty_keypad_first + static_cast<long>(kitty_keypad.size())) {
    const std::string_view name = kitty_keypad[static_cast<std::size_t>(code - kitty_keypad_first)];
    return name.empty() ? dropped(length) : key_named(name, shift, length);
  }
  if ((shift & (shift_ctrl | shift_alt)) == 0) {
    if (const auto press = press_of_character(code)) return {Status::key, length, *press};
  }
  return dropped(length);
}

// The keys of CSI number ~ (and rxvt's ^ $ @ endings). rxvt gives Shift+F3 to
// Shift+F10 numbers of their own; 23 and 24 are F11 and F12 as in xterm.
struct TildeKey {
  int number;
  std::string_view name;
  std::uint8_t shift;
};
constexpr std::array tilde_keys{
    TildeKey{1, "Home", 0},   TildeKey{2, "Ins", 0},    TildeKey{3, "Del", 0},
    TildeKey{4, "End", 0},    TildeKey{5, "PgUp", 0},   TildeKey{6, "PgDn", 0},
    TildeKey{7, "Home", 0},   TildeKey{8, "End", 0},    TildeKey{11, "F1", 0},
    TildeKey{12, "F2", 0},    TildeKey{13, "F3", 0},    TildeKey{14, "F4", 0},
    TildeKey{15, "F5", 0},    TildeKey{17, "F6", 0},    TildeKey{18, "F7", 0},
    TildeKey{19, "F8", 0},    TildeKey{20, "F9", 0},    TildeKey{21, "F10", 0},
    TildeKey{23, "F11", 0},   TildeKey{24, "F12", 0},   TildeKey{25, "F3", shift_left},
    TildeKey{26, "F4", shift_left}, TildeKey{28, "F5", shift_left}, TildeKey{29, "F6", shift_left},
    TildeKey{31, "F7", shift_left}, TildeKey{32, "F8", shift_left}, TildeKey{33, "F9", shift_left},
    TildeKey{34, "F10", shift_left},
};

// Keys named by the final byte of CSI (and SS3) sequences.
struct FinalKey {
  char final;
  std::string_view name;
  std::uint8_t shift;
};
constexpr std::array csi_final_keys{
    FinalKey{'A', "Up", 0},   FinalKey{'B', "Down", 0},  FinalKey{'C', "Right", 0},
    FinalKey{'D', "Left", 0}, FinalKey{'E', "Pad5", 0},  FinalKey{'F', "End", 0},
    FinalKey{'H', "Home", 0}, FinalKey{'P', "F1", 0},    FinalKey{'Q', "F2", 0},
    FinalKey{'S', "F4", 0},   FinalKey{'Z', "Tab", shift_left},
    // rxvt: Shift with the cursor keys
    FinalKey{'a', "Up", shift_left},   FinalKey{'b', "Down", shift_left},
    FinalKey{'c', "Right", shift_left}, FinalKey{'d', "Left", shift_left},
};
constexpr std::array ss3_final_keys{
    FinalKey{'A', "Up", 0},   FinalKey{'B', "Down", 0},  FinalKey{'C', "Right", 0},
    FinalKey{'D', "Left", 0}, FinalKey{'E', "Pad5", 0},  FinalKey{'F', "End", 0},
    FinalKey{'H', "Home", 0}, FinalKey{'P', "F1", 0},    FinalKey{'Q', "F2", 0},
    FinalKey{'R', "F3", 0},   FinalKey{'S', "F4", 0},    FinalKey{'M', "PadEnter", 0},
    // rxvt: Ctrl with the cursor keys
    FinalKey{'a', "Up", shift_ctrl},   FinalKey{'b', "Down", shift_ctrl},
    FinalKey{'c', "Right", shift_ctrl}, FinalKey{'d', "Left", shift_ctrl},
    // the application keypad
    FinalKey{'j', "Pad*", 0}, FinalKey{'k', "Pad+", 0}, FinalKey{'m', "Pad-", 0},
    FinalKey{'n', "Pad.", shift_num_lock}, FinalKey{'o', "Pad/", 0},
    FinalKey{'p', "Pad0", shift_num_lock}, FinalKey{'q', "Pad1", shift_num_lock},
    FinalKey{'r', "Pad2", shift_num_lock}, FinalKey{'s', "Pad3", shift_num_lock},
    FinalKey{'t', "Pad4", shift_num_lock}, FinalKey{'u', "Pad5", shift_num_lock},
    FinalKey{'v', "Pad6", shift_num_lock}, FinalKey{'w', "Pad7", shift_num_lock},
    FinalKey{'x', "Pad8", shift_num_lock}, FinalKey{'y', "Pad9", shift_num_lock},
};

template <std::size_t N>
Parsed key_of_final(const std::array<FinalKey, N>& table, char final, std::uint8_t shift,
                    std::size_t length) {
  for (const FinalKey& k : table) {
    if (k.final == final) return key_named(k.name, shift | k.shift, length);
  }
  return dropped(length);
}

Parsed key_of_tilde(long number, std::uint8_t shift, std::size_t length) {
  for (const TildeKey& k : tilde_keys) {
    if (k.number == number) return key_named(k.name, shift | k.shift, length);
  }
  return dropped(length);
}

// What a whole CSI sequence means. `marker` is a private marker (< = > ?) or 0.
Parsed interpret_csi(char marker, std::string_view param_text, std::string_view intermediates,
                     char final, std::size_t length) {
  if (marker == '?' && final == 'u') return status_of(Status::kitty_reply, length);
  if (marker == '?' && final == 'c') return status_of(Status::device_attributes, length);
  if (marker == '?' && final == 'y' && intermediates == "$") {
    // A mode report (DECRPM): 1 set, 2 reset, 3 always set; 0 and 4 cannot be used.
    const Params params(param_text);
    const long value = params.get(1);
    if (params.get(0) == left_right_margin_mode && (value == 1 || value == 2 || value == 3)) {
      return status_of(Status::margins_reply, length);
    }
    return dropped(length);
  }
  if (marker != 0 || !intermediates.empty()) return dropped(length);
  const Params params(param_text);
  if (params.malformed()) return dropped(length);
  switch (final) {
    case 'u': {  // kitty: code[:alternates];mods[:event];text
      if (params.get(1, 1, 1) == 3) return dropped(length);  // a key release
      return key_of_codepoint(params.get(0), shift_of_modifiers(params.get(1, 0, 1)), length);
    }
    case '~': {
      if (params.count() == 1 && params.get(0) == paste_start_number) return status_of(Status::paste_start, length);
      if (params.get(0) == 27) {  // modifyOtherKeys: 27;mods;code
        return key_of_codepoint(params.get(2), shift_of_modifiers(params.get(1, 0, 1)), length);
      }
      return key_of_tilde(params.get(0), shift_of_modifiers(params.get(1, 0, 1)), length);
    }
    case '^': return key_of_tilde(params.get(0), shift_ctrl, length);
    case '@': return key_of_tilde(params.get(0), shift_ctrl | shift_left, length);
    case '$': return key_of_tilde(params.get(0), shift_left, length);
    case 'R': return dropped(length);  // a cursor position report, never F3
    default: return key_of_final(csi_final_keys, final, shift_of_modifiers(params.get(1, 0, 1)), length);
  }
}

bool is_param_byte(char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate_byte(char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final_byte(char c) { return c >= 0x40 && c <= 0x7E; }

// CSI: s[0..2) is the introducer.
Parsed parse_csi(std::string_view s) {
  std::size_t i = 2;
  if (i < s.size() && s[i] == '[') {  // the Linux console's F1 to F5: CSI [ A to E
    if (i + 1 >= s.size()) return incomplete();
    const char c = s[i + 1];
    if (c >= 'A' && c <= 'E') {
      constexpr std::array<std::string_view, 5> names{"F1", "F2", "F3", "F4", "F5"};
      return key_named(names[static_cast<std::size_t>(c - 'A')], 0, i + 2);
    }
    return is_final_byte(c) ? dropped(i + 2) : dropped(i + 1);
  }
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
  return key_of_final(ss3_final_keys, s[i], shift_of_modifiers(mods), i + 1);
}

// One UTF-8 character at the start of `s` (not empty): complete, with its length and
// code point; incomplete (more bytes may finish it); or invalid, with the length of
// the bytes that belong to no character.
struct Utf8 {
  enum class State { complete, incomplete, invalid };
  State state = State::invalid;
  std::size_t length = 1;
  char32_t cp = 0;
};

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

// One byte or UTF-8 character from s[at], not a sequence.
Parsed parse_plain(std::string_view s, std::size_t at, bool timed_out) {
  const auto c = static_cast<unsigned char>(s[at]);
  const std::size_t one = at + 1;
  switch (c) {
    case 0x00: return key_named("Space", shift_ctrl, one);
    case 0x08:
    case 0x7F: return key_named("Backspace", 0, one);
    case 0x09: return key_named("Tab", 0, one);
    case 0x0D: return key_named("Enter", 0, one);
    case 0x1C: return key_named("\\", shift_ctrl, one);
    case 0x1D: return key_named("]", shift_ctrl, one);
    case 0x1E: return key_named("6", shift_ctrl, one);
    case 0x1F: return key_named("-", shift_ctrl, one);
    default: break;
  }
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

Parsed parse_one(std::string_view s, bool timed_out) {
  if (s[0] == esc) return parse_escape(s, timed_out);
  return parse_plain(s, 0, timed_out);
}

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

namespace {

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
  if (const auto press = press_of_character(cp)) return Key{press->code, 0, true, press->text};
  return std::nullopt;
}

}  // namespace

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
    const Utf8 u = utf8_at(text);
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

std::optional<Key> KeyDecoder::next(bool timed_out) {
  while (head_ < buffer_.size()) {
    if (paste_) {
      if (auto key = next_pasted()) return key;
      if (paste_) return std::nullopt;  // waiting for more of the paste
      continue;
    }
    if (discard_ != Discard::none) {
      if (!skip_discarded()) {
        // What never came is not waited for: later bytes are new input.
        if (timed_out) discard_ = Discard::none;
        return std::nullopt;
      }
      continue;
    }
    const std::string_view rest = std::string_view(buffer_).substr(head_);
    Parsed p = parse_one(rest, timed_out);
    if (p.status == Status::incomplete) {
      // A sequence is never this long: the rest of it is dropped as it comes, so the
      // same bytes give the same keys however the reads split them.
      if (rest.size() < max_sequence) return std::nullopt;
      discard_ = discard_state_of(rest);
      head_ = buffer_.size();
      continue;
    }
    if (rest[0] == esc && p.length > max_sequence) p = dropped(p.length);
    head_ += p.length;
    switch (p.status) {
      case Status::kitty_reply: kitty_reply_ = true; break;
      case Status::device_attributes: device_attributes_ = true; break;
      case Status::margins_reply: margins_reply_ = true; break;
      case Status::paste_start: paste_ = true; break;
      case Status::key:
        if (auto key = key_of_press(p.press)) return key;
        break;
      default: break;
    }
  }
  if (head_ == buffer_.size() && head_ > 0) {
    buffer_.clear();
    head_ = 0;
  }
  return std::nullopt;
}

}  // namespace corvina::platform
