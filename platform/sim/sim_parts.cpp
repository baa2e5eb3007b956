#include "platform/sim/sim_parts.h"

#include <array>

namespace corvina::platform::sim {

namespace {

// Scan codes of the printable ASCII characters on a US keyboard, and whether the
// character needs Shift. Index: character - 0x20.
struct AsciiKey {
  std::uint8_t scan;
  bool shifted;
};

constexpr std::array<AsciiKey, 0x5F> ascii_keys = {{
    {0x39, false}, {0x02, true},  {0x28, true},  {0x04, true},   // space ! " #
    {0x05, true},  {0x06, true},  {0x08, true},  {0x28, false},  // $ % & '
    {0x0A, true},  {0x0B, true},  {0x09, true},  {0x0D, true},   // ( ) * +
    {0x33, false}, {0x0C, false}, {0x34, false}, {0x35, false},  // , - . /
    {0x0B, false}, {0x02, false}, {0x03, false}, {0x04, false},  // 0 1 2 3
    {0x05, false}, {0x06, false}, {0x07, false}, {0x08, false},  // 4 5 6 7
    {0x09, false}, {0x0A, false}, {0x27, true},  {0x27, false},  // 8 9 : ;
    {0x33, true},  {0x0D, false}, {0x34, true},  {0x35, true},   // < = > ?
    {0x03, true},                                                // @
    {0x1E, true},  {0x30, true},  {0x2E, true},  {0x20, true},   // A B C D
    {0x12, true},  {0x21, true},  {0x22, true},  {0x23, true},   // E F G H
    {0x17, true},  {0x24, true},  {0x25, true},  {0x26, true},   // I J K L
    {0x32, true},  {0x31, true},  {0x18, true},  {0x19, true},   // M N O P
    {0x10, true},  {0x13, true},  {0x1F, true},  {0x14, true},   // Q R S T
    {0x16, true},  {0x2F, true},  {0x11, true},  {0x2D, true},   // U V W X
    {0x15, true},  {0x2C, true},                                 // Y Z
    {0x1A, false}, {0x2B, false}, {0x1B, false}, {0x07, true},   // [ \ ] ^
    {0x0C, true},  {0x29, false},                                // _ `
    {0x1E, false}, {0x30, false}, {0x2E, false}, {0x20, false},  // a b c d
    {0x12, false}, {0x21, false}, {0x22, false}, {0x23, false},  // e f g h
    {0x17, false}, {0x24, false}, {0x25, false}, {0x26, false},  // i j k l
    {0x32, false}, {0x31, false}, {0x18, false}, {0x19, false},  // m n o p
    {0x10, false}, {0x13, false}, {0x1F, false}, {0x14, false},  // q r s t
    {0x16, false}, {0x2F, false}, {0x11, false}, {0x2D, false},  // u v w x
    {0x15, false}, {0x2C, false},                                // y z
    {0x1A, true},  {0x2B, true},  {0x1B, true},  {0x29, true},   // { | } ~
}};

// The BIOS code and shift state of one typed character.
Key key_for_char(std::uint8_t c) {
  switch (c) {
    case '\r': return {0x1C0D, 0};
    case '\t': return {0x0F09, 0};
    case '\b': return {0x0E08, 0};
    case 0x1B: return {0x011B, 0};
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) {
    const AsciiKey k = ascii_keys[c - 0x20];
    return {static_cast<std::uint16_t>(k.scan << 8 | c),
            static_cast<std::uint8_t>(k.shifted ? shift_left : 0)};
  }
  return {c, 0};  // typed on the numeric pad with Alt: no scan code
}

}  // namespace

void ScriptKeys::push(std::uint16_t code, std::uint8_t shift, bool typed_ahead) {
  script_.push_back({{code, shift}, typed_ahead});
}

void ScriptKeys::push_text(std::string_view text) {
  for (const char c : text) script_.push_back({key_for_char(static_cast<std::uint8_t>(c)), false});
}

void ScriptKeys::collect_waiting(std::deque<Key>& queue) {
  while (!script_.empty() && script_.front().typed_ahead) {
    queue.push_back(script_.front().key);
    script_.pop_front();
  }
}

Key ScriptKeys::wait_key() {
  ++waits_;
  if (script_.empty()) throw ScriptExhausted();
  const Key key = script_.front().key;
  script_.pop_front();
  return key;
}

VirtualClock::VirtualClock() {
  // Monday 15 January 2024, 12:00:00.
  now.tm_year = 124;
  now.tm_mon = 0;
  now.tm_mday = 15;
  now.tm_hour = 12;
  now.tm_wday = 1;
  now.tm_yday = 14;
  now.tm_isdst = 0;
}

bool SimPrinter::open() {
  if (refuse_open) return false;
  ++jobs;
  return true;
}

bool SimPrinter::write(std::string_view bytes) {
  output += bytes;
  return true;
}

CommandOutcome SimShell::run(std::string_view line, const std::string& cwd) {
  lines.emplace_back(line);
  if (behaviour) return behaviour(line, cwd);
  CommandOutcome outcome;
  outcome.started = true;
  outcome.final_dir = cwd;
  return outcome;
}

}  // namespace corvina::platform::sim
