/*
 * Each test queues keys in a ScriptKeys, reads them through a Keyboard built on it, and checks
 * codes, shift states or how often a read had to wait. A key pushed with true as its last argument
 * is typed ahead; the others arrive only when a read waits for them.
 */
#include "platform/keyboard.h"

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
  // The script still holds 'b', but it was not typed ahead, so it must not show as waiting.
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

TEST(Keyboard, AnExhaustedScriptFailsInsteadOfHanging) {
  ScriptKeys keys;
  Keyboard kb(keys);
  EXPECT_FALSE(kb.key_waiting());
  // Nothing could ever supply a key here, so a blocking read has to throw or the test would hang.
  EXPECT_THROW(kb.read_key(), ScriptExhausted);
}

TEST(ScriptKeys, TextBecomesBiosCodes) {
  ScriptKeys keys;
  keys.push_text("aZ1!~ \r\x1b");
  Keyboard kb(keys);
  // The high byte is the scan code, the low byte the character: 'Z' gives 0x2C and 0x5A, with left
  // shift.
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
  // The range 0x20 to 0x7E leaves out the control codes and DEL.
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
