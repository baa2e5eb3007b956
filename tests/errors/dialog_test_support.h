#pragma once
// The program fixture with the work block allocated, and screen helpers for the
// dialog tests: a patterned screen, snapshots, box frames and open dialogs.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "errors/critical.h"
#include "platform/sim/sim_machine.h"
#include "shell/program_values.h"
#include "tests/support/program_fixture.h"

namespace corvina::test {

using platform::sim::ScriptExhausted;
using platform::sim::SimOptions;

inline constexpr int frame_color = 0x4F;
inline constexpr int text_color = 0x70;
inline constexpr int shadow_attr = 0x08;

// BIOS codes of a few keys.
inline constexpr std::uint16_t key_f1 = 0x3B00;
inline constexpr std::uint16_t key_enter = 0x1C0D;
inline constexpr std::uint16_t key_lower_a = 0x1E61;
inline constexpr std::uint16_t key_lower_y = 0x1579;

class DialogTest : public ProgramFixture {
 protected:
  explicit DialogTest(SimOptions options = {}) : ProgramFixture(std::move(options)) {
    allocate_listing_buffer();  // the boxes save the screen into it
    take_critical_error();      // no record left over from an earlier test
    fill_screen();
  }

  // Every cell gets its own character and one of six attributes, none of them a
  // dialog colour or the shadow's, so that a misplaced or unrestored cell shows.
  void fill_screen() {
    for (int r = 0; r < platform::Video::rows; ++r) {
      for (int c = 0; c < platform::Video::columns; ++c) {
        const auto ch = static_cast<std::uint8_t>('!' + (r * 80 + c) % 90);
        const auto attr = static_cast<std::uint8_t>(0x10 + (r + c) % 6);
        sim.machine.video.put_cell(r, c, {ch, attr});
      }
    }
  }

  std::vector<std::uint8_t> snapshot() const {
    auto page = sim.machine.video.page(0);
    return {page.begin(), page.end()};
  }

  // Runs a dialog whose key script ends while it waits: the box is then still open.
  void open_until_keys_run_out(const std::function<void()>& dialog) {
    EXPECT_THROW(dialog(), ScriptExhausted);
  }

  // The frame corners, the shadow strips and the untouched cells just outside.
  void expect_box(int top, int left, int height, int width) const {
    SCOPED_TRACE(sim.screen());
    const int right = left + width - 1;
    const int bottom = top + height - 1;
    EXPECT_EQ(sim.ch(top, left), 201);
    EXPECT_EQ(sim.ch(top, right), 187);
    EXPECT_EQ(sim.ch(bottom, left), 200);
    EXPECT_EQ(sim.ch(bottom, right), 188);
    EXPECT_EQ(sim.ch(top + 1, left), 186);
    EXPECT_EQ(sim.ch(top + 1, right), 186);
    EXPECT_EQ(sim.attr(top, left), frame_color);
    EXPECT_EQ(sim.attr(bottom, right), frame_color);
    EXPECT_NE(sim.ch(top, left - 1), 205);
    EXPECT_NE(sim.ch(top - 1, left), 205);
    // Shadow: two columns on the right from the second row, one row below.
    EXPECT_NE(sim.attr(top, right + 1), shadow_attr);
    for (int r = top + 1; r <= bottom + 1; ++r) {
      EXPECT_EQ(sim.attr(r, right + 1), shadow_attr) << "row " << r;
      EXPECT_EQ(sim.attr(r, right + 2), shadow_attr) << "row " << r;
    }
    EXPECT_NE(sim.attr(top + 1, right + 3), shadow_attr);
    EXPECT_NE(sim.attr(bottom + 1, left), shadow_attr);
    EXPECT_EQ(sim.attr(bottom + 1, left + 1), shadow_attr);
  }

  // A text at its place in the box, in the text colour.
  void expect_text(int row, int column, const std::string& text) const {
    EXPECT_EQ(sim.text(row, column, static_cast<int>(text.size())), text)
        << "row " << row << "\n" << sim.screen();
    EXPECT_EQ(sim.attr(row, column), text_color) << "row " << row;
    EXPECT_EQ(sim.ch(row, column - 1), ' ') << "row " << row;
  }
};

}  // namespace corvina::test
