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
#include "common/program_values.h"
#include "tests/support/keys.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_text.h"

namespace corvina::test {

using platform::sim::ScriptExhausted;
using platform::sim::SimOptions;

inline constexpr int frame_color = 0x4F;
inline constexpr int text_color = 0x70;
inline constexpr int shadow_attr = 0x08;

class DialogTest : public ProgramFixture {
 protected:
  explicit DialogTest(SimOptions options = {}) : ProgramFixture(std::move(options)) {
    allocate_listing_buffer();  // the boxes save the screen into it
    fill_screen();
  }

  // A patterned screen in attributes no dialog uses, the shadow's neither.
  void fill_screen() { fill_patterned_screen(sim.machine.video, 0x10); }
  std::vector<std::uint8_t> snapshot() const { return screen_snapshot(sim.machine.video); }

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
