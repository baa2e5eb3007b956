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
#include "tests/support/keys.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_text.h"
#include "tests/support/template_screen.h"

namespace corvina::test {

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
      : ProgramFixture(std::move(options)) {}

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
  std::string name_on(int row) const { return trimmed(sim.text(row, list_left + 2, 12)); }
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
