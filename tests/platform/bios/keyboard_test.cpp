#include "platform/bios/keyboard.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_parts.h"

namespace corvina::platform {
namespace {

using sim::ScriptExhausted;
using sim::ScriptKeys;

TEST(Keyboard, ReadsScriptedKeysWithTheirShiftState) {
  ScriptKeys keys;
  keys.push(0x1E01, shift_ctrl);
  keys.push(0x011B);
  Keyboard kb(keys);
  EXPECT_EQ(kb.read_key(), 0x1E01);
  EXPECT_EQ(kb.shift_state(), shift_ctrl);
  EXPECT_EQ(kb.read_key(), 0x011B);
  EXPECT_EQ(kb.shift_state(), 0);
  EXPECT_EQ(keys.waits(), 2);
}

TEST(Keyboard, OnlyTypedAheadKeysAreWaiting) {
  ScriptKeys keys;
  keys.push('a', 0, true);
  keys.push('b');
  Keyboard kb(keys);
  EXPECT_TRUE(kb.key_waiting());
  EXPECT_EQ(kb.read_key(), 'a');
  EXPECT_EQ(keys.waits(), 0);  // taken from the queue, no block
  EXPECT_FALSE(kb.key_waiting());
  EXPECT_EQ(kb.read_key(), 'b');
  EXPECT_EQ(keys.waits(), 1);
}

TEST(Keyboard, DiscardDropsTypedAheadKeysOnly) {
  ScriptKeys keys;
  keys.push('x', 0, true);
  keys.push('y', 0, true);
  keys.push('z');
  Keyboard kb(keys);
  kb.discard_waiting();
  EXPECT_FALSE(kb.key_waiting());
  EXPECT_EQ(kb.read_key(), 'z');
}

// A typed line drops the keys waiting when it opens (typed ahead) and then takes
// every key that arrives, however many come in one read, in order. A question that
// opens meanwhile still drops what is waiting then.
TEST(Keyboard, ATypedLineTakesABurstThatArrivesWhileItIsOpen) {
  ScriptKeys keys;
  keys.push('x', 0, true);
  keys.push_burst("ab\x1b[Dc\r");
  keys.push_burst("yz");
  Keyboard kb(keys);
  {
    const TypedLine line(kb);
    for (const std::uint16_t code : {0x1E61, 0x3062, 0x4B00, 0x2E63, 0x1C0D}) EXPECT_EQ(kb.read_key(), code);
    EXPECT_EQ(kb.read_key(), 0x1579);  // y
    kb.discard_waiting();              // a question: z was typed before it
  }
  EXPECT_EQ(keys.remaining(), 0u);
  EXPECT_FALSE(kb.key_waiting());
}

// The character of a key beyond ASCII is there to be read beside its BIOS code.
TEST(Keyboard, TheLastKeyReadTellsItsCharacter) {
  ScriptKeys keys;
  keys.push_burst("\xc3\xa9\xe6\x97\xa5" "a");
  Keyboard kb(keys);
  EXPECT_EQ(kb.read_key(), 0x0082);
  EXPECT_EQ(kb.typed_text(), U'\u00e9');
  EXPECT_EQ(kb.read_key(), 0x00FE);
  EXPECT_EQ(kb.typed_text(), U'\u65e5');
  EXPECT_EQ(kb.read_key(), 0x1E61);
  EXPECT_EQ(kb.typed_text(), 0u);
}

TEST(Keyboard, AnExhaustedScriptFailsInsteadOfHanging) {
  ScriptKeys keys;
  Keyboard kb(keys);
  EXPECT_FALSE(kb.key_waiting());
  EXPECT_THROW(kb.read_key(), ScriptExhausted);
}

TEST(ScriptKeys, TextBecomesBiosCodes) {
  ScriptKeys keys;
  keys.push_text("aZ1!~ \r\x1b");
  Keyboard kb(keys);
  const struct {
    std::uint16_t code;
    std::uint8_t shift;
  } expected[] = {{0x1E61, 0}, {0x2C5A, shift_left}, {0x0231, 0}, {0x0221, shift_left},
                  {0x297E, shift_left}, {0x3920, 0}, {0x1C0D, 0}, {0x011B, 0}};
  for (const auto& e : expected) {
    EXPECT_EQ(kb.read_key(), e.code);
    EXPECT_EQ(kb.shift_state(), e.shift);
  }
  EXPECT_EQ(keys.remaining(), 0u);
}

TEST(ScriptKeys, EveryPrintableCharacterKeepsItsCharacterAndHasAScanCode) {
  ScriptKeys keys;
  std::string all;
  for (int c = 0x20; c < 0x7F; ++c) all += static_cast<char>(c);
  keys.push_text(all);
  Keyboard kb(keys);
  for (int c = 0x20; c < 0x7F; ++c) {
    const std::uint16_t code = kb.read_key();
    EXPECT_EQ(code & 0xFF, c);
    EXPECT_NE(code >> 8, 0) << "character " << c;
  }
}

}  // namespace
}  // namespace corvina::platform
