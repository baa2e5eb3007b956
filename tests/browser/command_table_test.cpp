// The command table against the keyboard's own key table: every code is the key it
// is meant to be, in the order the main loop searches them, and no code twice.
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

#include "browser/browser_state.h"
#include "platform/bios/key_table.h"

namespace corvina {
namespace {

TEST(CommandTable, HoldsTheKeysOfTheBuiltCommandsInSearchOrder) {
  const std::vector<std::string_view> keys = {
      "Ctrl+PgUp", "Esc",    "Ctrl+E", "Alt+R",  "Ctrl+R", "Ctrl+T", "Alt+U",  "Ctrl+U",
      "Ctrl+O",    "Ctrl+P", "Ctrl+A", "Alt+D",  "Ctrl+D", "Ctrl+F", "Ctrl+G", "Ctrl+L",
      "Ctrl+C",    "Ctrl+V", "Alt+M",  "Ctrl+M", "F1",     "F2",     "F3",     "F4",
      "F5",        "F6",     "F7",     "F8",     "F9",     "F10",    "Up",     "PgUp",
      "Down",      "PgDn",   "Ctrl+PgDn"};
  ASSERT_EQ(command_table.size(), keys.size());
  std::set<std::uint16_t> seen;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(platform::key_name(command_table[i].code), keys[i]) << "entry " << i;
    EXPECT_NE(command_table[i].handler, nullptr) << keys[i];
    EXPECT_TRUE(seen.insert(command_table[i].code).second) << keys[i] << " twice";
  }
}

TEST(CommandTable, EnterHasNoEntry) {
  for (const std::string_view name : {"Enter"}) {
    const std::uint16_t code = platform::bios_key(name);
    for (const CommandEntry& entry : command_table) EXPECT_NE(entry.code, code) << name;
  }
}

}  // namespace
}  // namespace corvina
