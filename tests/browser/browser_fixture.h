#pragma once
// Runs the browser on the simulated machine with the main screen template on the
// screen, and reads back what a user sees in the list window.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "browser/browser.h"
#include "listing/entry_line.h"
#include "platform/sim/sim_machine.h"
#include "tests/support/program_fixture.h"
#include "tests/support/template_screen.h"

namespace corvina::test {

// BIOS key codes the tests type.
namespace key {
inline constexpr std::uint16_t esc = 0x011B;
inline constexpr std::uint16_t enter = 0x1C0D;
inline constexpr std::uint16_t ctrl_e = 0x1205;
inline constexpr std::uint16_t ctrl_g = 0x2207;
inline constexpr std::uint16_t ctrl_m = 0x320D;
inline constexpr std::uint16_t ctrl_u = 0x1615;
inline constexpr std::uint16_t alt_m = 0x3200;
inline constexpr std::uint16_t alt_r = 0x1300;
inline constexpr std::uint16_t alt_u = 0x1600;
inline constexpr std::uint16_t f1 = 0x3B00;
inline constexpr std::uint16_t f2 = 0x3C00;
inline constexpr std::uint16_t f4 = 0x3E00;
inline constexpr std::uint16_t f5 = 0x3F00;
inline constexpr std::uint16_t f6 = 0x4000;
inline constexpr std::uint16_t f8 = 0x4200;
inline constexpr std::uint16_t f9 = 0x4300;
inline constexpr std::uint16_t f10 = 0x4400;
inline constexpr std::uint16_t up = 0x4800;
inline constexpr std::uint16_t pgup = 0x4900;
inline constexpr std::uint16_t down = 0x5000;
inline constexpr std::uint16_t pgdn = 0x5100;
inline constexpr std::uint16_t ctrl_pgup = 0x8400;
inline constexpr std::uint16_t ctrl_pgdn = 0x7600;
// A printable character as the BIOS reports it (scan code left 0).
constexpr std::uint16_t letter(char c) { return static_cast<std::uint8_t>(c); }
}  // namespace key

// Geometry and colours of the window with the shipped template.
inline constexpr int list_top = 8;
inline constexpr int list_bottom = 23;
inline constexpr int list_left = 2;
inline constexpr int path_row = 7;
inline constexpr int status_row = 8;
inline constexpr int status_col = 54;
inline constexpr int keys_row = 15;
inline constexpr int keys_col = 56;
inline constexpr std::uint8_t list_color = 0x70;
inline constexpr std::uint8_t bar_color = 0x0F;
inline constexpr std::uint8_t path_color = 0x70;

// Machine options, one setting each.
inline platform::sim::SimOptions with_drives(std::string drives) {
  platform::sim::SimOptions options;
  options.drives = std::move(drives);
  return options;
}
inline platform::sim::SimOptions starting_in(std::string dir) {
  platform::sim::SimOptions options;
  options.start_dir = std::move(dir);
  return options;
}
inline platform::sim::SimOptions with_heap_limit(std::size_t bytes) {
  platform::sim::SimOptions options;
  options.far_heap_limit = bytes;
  return options;
}

class BrowserFixture : public ProgramFixture {
 protected:
  explicit BrowserFixture(platform::sim::SimOptions options = {})
      : ProgramFixture(std::move(options)) {
    forget_drive_slots();
  }
  ~BrowserFixture() override { forget_drive_slots(); }

  void type(std::initializer_list<std::uint16_t> codes, std::uint8_t shift = 0) {
    for (const std::uint16_t code : codes) sim.keys.push(code, shift);
  }

  // Puts the template on the screen, as the shell loop does, and runs the browser on
  // the keys typed so far. Gives its result, or nothing when it was still waiting for
  // a key when the script ran out: the screen then shows what the user saw then.
  std::optional<int> browse() {
    put_template_on_screen();
    try {
      return run_browser();
    } catch (const platform::sim::ScriptExhausted&) {
      return std::nullopt;
    }
  }

  // Browses and expects the browser still to be waiting for a key.
  void browse_until_waiting() {
    const std::optional<int> result = browse();
    ASSERT_FALSE(result.has_value()) << "the browser ended with " << *result << "\n"
                                     << sim.screen();
  }

  // The screen row of the highlight bar, or 0 when no row of the window has it.
  int bar_row() const {
    int found = 0;
    for (int row = list_top; row <= list_bottom; ++row) {
      if (sim.attr(row, list_left + 2) == bar_color) {
        EXPECT_EQ(found, 0) << "two bars, on rows " << found << " and " << row;
        found = row;
      }
    }
    return found;
  }
  // The 12-character name column shown on a screen row, trimmed.
  std::string name_on(int row) const {
    std::string name = sim.text(row, list_left + 2, 12);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }
  std::string bar_name() const { return name_on(bar_row()); }
  // The visible 46 columns of a window line.
  std::string window_line(int row) const { return sim.text(row, list_left, 46); }
  std::string path_line() const { return sim.text(path_row, list_left, 46); }
  std::string status_line(int i) const { return sim.text(status_row + i, status_col, 25); }
  std::string key_line(int i) const { return sim.text(keys_row + i, keys_col, 22); }

  // Files named in order, each holding `size` bytes.
  void make_files(std::initializer_list<const char*> names, std::size_t size = 1) {
    for (const char* name : names) sim.write_file(name, std::string(size, 'x'));
  }
};

}  // namespace corvina::test
