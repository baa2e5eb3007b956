/*
 * Checks the key table in both directions: names like "Ctrl+PgDn" to the 16-bit codes the BIOS
 * returns, and codes back to names. A code holds the scan code in its high byte and the character
 * in its low byte, and the tests rest on that split throughout. Literal codes pin down known keys
 * first; the walks over key_rows() then check that the table agrees with itself. The same lookup
 * runs while compiling (key_code) and at run time (bios_key, key_press), and one test holds the
 * two together.
 */
#include "platform/bios/key_table.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace corvina::platform {
namespace {

struct NamedCode {
  const char* name;
  std::uint16_t code;
};

// The keys the program reads, with the codes an IBM PC gives for them.
TEST(KeyTable, CodesOfTheProgramsKeys) {
  // The low byte shows what a modifier does to one key: the A key keeps scan code 0x1E and gives
  // 0x61 plain, 0x41 with Shift, 0x01 with Ctrl and 0 with Alt. Names are matched without regard
  // to case, and a code may have several names, as Esc and Ctrl+Esc do.
  const NamedCode cases[] = {
      {"a", 0x1E61},         {"Ctrl+A", 0x1E01},    {"Alt+A", 0x1E00},     {"Shift+A", 0x1E41},
      {"Enter", 0x1C0D},     {"Ctrl+M", 0x320D},    {"Esc", 0x011B},       {"Ctrl+Esc", 0x011B},
      {"F1", 0x3B00},        {"F2", 0x3C00},        {"F3", 0x3D00},        {"F4", 0x3E00},
      {"F5", 0x3F00},        {"F6", 0x4000},        {"F7", 0x4100},        {"F8", 0x4200},
      {"F9", 0x4300},        {"F10", 0x4400},       {"Ctrl+PgUp", 0x8400}, {"Ctrl+PgDn", 0x7600},
      {"Up", 0x4800},        {"Down", 0x5000},      {"PgUp", 0x4900},      {"PgDn", 0x5100},
      {"Home", 0x4700},      {"End", 0x4F00},       {"Ctrl+Home", 0x7700}, {"Ctrl+End", 0x7500},
      {"Del", 0x5300},       {"Ins", 0x5200},       {"Left", 0x4B00},      {"Right", 0x4D00},
      {"Alt+R", 0x1300},     {"Ctrl+Alt+R", 0x1300}, {"Alt+M", 0x3200},    {"Alt+U", 0x1600},
      {"Alt+D", 0x2000},     {"Ctrl+E", 0x1205},    {"Ctrl+R", 0x1312},    {"Ctrl+T", 0x1414},
      {"Ctrl+U", 0x1615},    {"Ctrl+O", 0x180F},    {"Ctrl+P", 0x1910},    {"Ctrl+D", 0x2004},
      {"Ctrl+F", 0x2106},    {"Ctrl+G", 0x2207},    {"Ctrl+L", 0x260C},    {"Ctrl+C", 0x2E03},
      {"Ctrl+V", 0x2F16},    {"Ctrl+S", 0x1F13},    {"Ctrl+Q", 0x1011},    {"Ctrl+Z", 0x2C1A},
      {"Backspace", 0x0E08}, {"Tab", 0x0F09},       {"Space", 0x3920},     {"y", 0x1579},
      {"N", 0x316E},         {"Shift+F1", 0x5400},  {"Ctrl+F10", 0x6700},  {"Alt+F10", 0x7100},
      {"F11", 0x8500},       {"F12", 0x8600},       {"Ctrl+Enter", 0x1C0A}, {"Shift+Tab", 0x0F00},
      {"Ctrl+Up", 0x8D00},   {"Alt+PgDn", 0xA100},  {"PageDown", 0x5100},  {"ctrl+pgdn", 0x7600},
  };
  for (const NamedCode& c : cases) {
    EXPECT_EQ(bios_key(c.name), c.code) << c.name;
  }
}

TEST(KeyTable, ShiftStateOfANamedKey) {
  struct Case {
    const char* name;
    Key key;
  };
  // The second number is the sum of the flags held: Shift 0x02, Ctrl 0x04, Alt 0x08, Num Lock
  // 0x20, Caps Lock 0x40. So Ctrl+Alt+R holds 0x04 + 0x08 = 0x0C, although its code is the one of
  // Alt+R alone.
  const Case cases[] = {
      {"Ctrl+Alt+R", {0x1300, 0x0C}},         // Alt wins, both flags held
      {"Alt+Shift+M", {0x3200, 0x0A}},
      {"Ctrl+Shift+A", {0x1E01, 0x06}},       // Ctrl wins over Shift
      {"!", {0x0221, shift_left}},            // a shifted character names Shift
      {"Shift+1", {0x0221, shift_left}},
      {"CapsLock+A", {0x1E41, 0x40}},         // Caps Lock swaps the case of letters...
      {"CapsLock+Shift+A", {0x1E61, 0x42}},
      {"CapsLock+1", {0x0231, 0x40}},         // ...and of nothing else
      {"Pad1", {0x4F00, 0}},                  // Num Lock turns the keypad into digits
      {"NumLock+Pad1", {0x4F31, 0x20}},
      {"NumLock+Shift+Pad1", {0x4F00, 0x22}},
      {"NumLock+Alt+R", {0x1300, 0x28}},
      {"Ctrl+1", {0, shift_ctrl}},            // the BIOS gives nothing
  };
  for (const Case& c : cases) {
    // A stroke without a BIOS code is no error here: Ctrl+1 comes back with code 0 and its shift
    // state still set.
    const Key k = key_press(c.name);
    EXPECT_EQ(k.code, c.key.code) << c.name;
    EXPECT_EQ(k.shift, c.key.shift) << c.name;
  }
}

// The program's own key constants are looked up while compiling.
static_assert(key_code("Ctrl+PgDn") == 0x7600);
static_assert(key_code("ctrl+m") == 0x320D);
static_assert(key_code("Esc") == 0x011B);
// F1 is 0x3B00, whose high byte 0x3B is 59; Enter is 0x1C0D, whose low byte 0x0D is 13.
static_assert(scan_of(key_code("F1")) == 59 && char_of(key_code("Enter")) == 13);

TEST(KeyTable, CompileTimeCodesAgreeWithTheRunTimeLookup) {
  // constexpr forces these lookups into the compiler. The array must keep the order and length of
  // names below, because the loop pairs the two by index.
  constexpr std::uint16_t compiled[] = {key_code("Ctrl+PgUp"), key_code("Alt+R"), key_code("Shift+F1"),
                                        key_code("!"), key_code("PageDown")};
  const char* names[] = {"Ctrl+PgUp", "Alt+R", "Shift+F1", "!", "PageDown"};
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(compiled[i], bios_key(names[i])) << names[i];
}

TEST(KeyTable, KeyNamesGiveBackTheKeyForMessages) {
  // One name is chosen where several would do: 0x0221 is "Shift+1" and not "!", 0x5100 is "PgDn"
  // and not "PageDown". A plain letter is named in upper case, so 0x1E61 is "A". A code with no
  // key comes out as four hex digits.
  const NamedCode cases[] = {
      {"Ctrl+PgDn", 0x7600}, {"Esc", 0x011B},   {"A", 0x1E61},    {"Shift+A", 0x1E41},
      {"Ctrl+A", 0x1E01},    {"Alt+A", 0x1E00}, {"Enter", 0x1C0D}, {"Ctrl+M", 0x320D},
      {"PgDn", 0x5100},      {"Home", 0x4700},  {"Shift+1", 0x0221}, {"Pad5", 0x4C00},
      {"0x0000", 0},         {"0x0041", 0x0041},
  };
  for (const NamedCode& c : cases) EXPECT_EQ(key_name(c.code), c.name) << std::hex << c.code;
  // Every code of the table names a key that gives that code again.
  for (const KeyRow& row : key_rows()) {
    for (const std::uint16_t code : {row.normal, row.shift, row.ctrl, row.alt}) {
      // Zero marks a combination for which the BIOS gives nothing, so there is no key to name.
      if (code != 0) {
        EXPECT_EQ(bios_key(key_name(code)), code) << key_name(code);
      }
    }
  }
}

TEST(KeyTable, UnknownNamesAreRefused) {
  // Three ways to fail: a good modifier before an unknown key, a modifier with no key after it,
  // and no text at all. parse_key_stroke reports the same failure as an empty optional instead of
  // throwing.
  EXPECT_THROW(bios_key("Ctrl+Banana"), std::invalid_argument);
  EXPECT_THROW(bios_key("Shift+"), std::invalid_argument);
  EXPECT_THROW(bios_key(""), std::invalid_argument);
  EXPECT_FALSE(parse_key_stroke("F13").has_value());
}

TEST(KeyTable, EveryPrintableCharacterHasTheKeyThatTypesIt) {
  for (int c = 32; c < 127; ++c) {
    const CharKey typed = key_for_char(static_cast<char>(c));
    // An assertion that stops the test, since the lines below dereference the row.
    ASSERT_NE(typed.row, nullptr) << "character " << c;
    const std::uint16_t code = bios_code(*typed.row, typed.shifted ? shift_left : 0);
    EXPECT_EQ(code & 0xFF, c) << typed.row->name;
    // The expected Shift follows the US layout: capitals and these symbols need it, the rest do
    // not.
    const bool needs_shift = (c >= 'A' && c <= 'Z') || std::string_view("~!@#$%^&*()_+{}|:\"<>?").find(static_cast<char>(c)) != std::string_view::npos;
    EXPECT_EQ(typed.shifted, needs_shift) << typed.row->name;
  }
  // Character 1 can be typed as Ctrl+A, but this lookup covers plain and shifted keys only.
  EXPECT_EQ(key_for_char('\x01').row, nullptr);
}

TEST(KeyTable, RowsHaveDistinctNamesAndScanCodes) {
  std::set<std::string> names;
  for (const KeyRow& row : key_rows()) {
    // Compared in lower case because key names are looked up that way; two rows differing only in
    // case would answer to the same name.
    std::string lower(row.name);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(names.insert(lower).second) << row.name;
    EXPECT_NE(row.normal, 0) << row.name;
  }
  // Every key has its own code without modifiers, except the grey keys that the
  // keypad also has.
  std::set<std::uint16_t> normal_codes;
  for (const KeyRow& row : key_rows()) {
    // Without Num Lock, Pad1 gives 0x4F00, the same as End. Keypad rows whose plain code carries a
    // character are still checked.
    if (row.kind == KeyKind::keypad && (row.normal & 0xFF) == 0) continue;
    EXPECT_TRUE(normal_codes.insert(row.normal).second) << row.name;
  }
}

}  // namespace
}  // namespace corvina::platform
