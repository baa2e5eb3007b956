#pragma once
// The state of one run of the browser, and the shape of the key handlers that work
// on it. Every run of run_browser builds a fresh record.
#include <cstdint>
#include <span>
#include <string>

#include "listing/entry_line.h"
#include "platform/bios/key_table.h"
#include "common/program_values.h"
#include "ui/layout.h"

namespace corvina {

struct BrowserState {
  DirView view;
  LayoutPos pos;
  LayoutColors colors;
  MarkTotals totals;
  std::int16_t cur_drive = 0;  // 0 for A
  char drive_str[3] = "A:";    // the letter and a colon
  std::string cur_dir;         // as DOS reports it: no drive, no leading backslash
  int key_page = 1;
  int result = 0;  // what run_browser returns once a handler leaves
};

// How a handler ends.
enum class CommandEnd {
  next_key,  // redraw the highlight and wait for the next key
  leave,     // run_browser ends with `result`
  as_down,   // go on as if Down had been pressed
};

// The code the main loop goes on with after as_down.
inline constexpr std::uint16_t key_down = platform::key_code("Down");

using CommandHandler = CommandEnd (*)(BrowserState& state, std::uint16_t code);

struct CommandEntry {
  std::uint16_t code;  // full BIOS key code: scan code high, character low
  CommandHandler handler;
};

// Searched from the first entry to the last; the first equal code wins.
extern const std::span<const CommandEntry> command_table;

}  // namespace corvina
