/*
 * Checks the key panel and the exit dialog by drawing them on a simulated 80 by 25 screen and
 * reading the cells back. The panel tests take position and colours from the fixture, call
 * draw_key_panel and compare text, attributes or a whole snapshot. The dialog tests that need an
 * answer queue the keys first, because confirm_exit reads from that queue, then compare its
 * result.
 */
#include "ui/key_panel.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/program_values.h"
#include "tests/errors/dialog_test_support.h"

namespace corvina::test {
namespace {

class KeyPanel : public DialogTest {
 protected:
  KeyPanel() {
    pos.keys_row = 15;
    pos.keys_col = 56;
    colors.keys_color = 0x1E;
  }

  // Reads from the constructor's row 15 and column 56, not from pos, so a test that moves the
  // panel has to read the screen itself.
  std::array<std::string, 8> panel() const {
    std::array<std::string, 8> lines;
    for (int i = 0; i < 8; ++i) lines[i] = sim.text(15 + i, 56, 22);
    return lines;
  }

  LayoutPos pos;
  LayoutColors colors;
};

const std::array<std::string, 8> ctrl_page = {
    "^A Attr     ^M Mark   ", "^C Copy     ^O Move   ", "^D Delete   ^P Print  ",
    "^E Execute  ^R Rename ", "^F Filespec ^T Time   ", "^G Goto     ^U Unmark ",
    "^L List     ^V View   ", "      F4 - More       ",
};

// The fixed part of the F2 row takes 17 of the 22 cells, so verify must be padded to exactly 5
// characters.
std::array<std::string, 8> marking_page(const std::string& verify) {
  return {"   Alt M Mark all     ", "   Alt U Unmark all   ", " F2 Verify - Now " + verify,
          "       Sort Keys      ", " F5 Size    F8  Date  ", " F6 Ext     F9  Alpha ",
          " F7 Time    F10 None  ", "      F4 - More       "};
}

TEST_F(KeyPanel, PageOneListsTheCtrlCommandsInTheKeysColourAndNothingElse) {
  auto expected_screen = snapshot();
  draw_key_panel(pos, colors, 1);
  EXPECT_EQ(panel(), ctrl_page);
  // Only the 22 x 8 cells of the panel change, all to the keys colour.
  auto after = snapshot();
  for (int r = 15; r <= 22; ++r) {
    for (int c = 56; c <= 77; ++c) {
      // A cell is a character byte followed by its attribute: row 15, column 56 gives (14 * 80 +
      // 55) * 2 = 2350, with the attribute at 2351.
      const std::size_t at = static_cast<std::size_t>(((r - 1) * 80 + c - 1) * 2);
      EXPECT_EQ(after[at + 1], 0x1E) << r << "," << c;
      // With the panel's own cells copied over, the final comparison can fail only on a change
      // outside the panel.
      expected_screen[at] = after[at];
      expected_screen[at + 1] = after[at + 1];
    }
  }
  EXPECT_EQ(after, expected_screen);
  EXPECT_EQ(sim.machine.console.text_attr(), 0x1E);
}

TEST_F(KeyPanel, PageTwoShowsTheVerifyPreferenceForEveryOtherPageNumber) {
  struct Case {
    int page;
    std::uint8_t verify;
    std::string shown;
  };
  // Pages 0 and 3 must look like page 2, and a preference of 2 must read Off, as 0 does.
  const std::vector<Case> cases = {
      {2, 1, "On   "}, {2, 0, "Off  "}, {2, 2, "Off  "}, {0, 1, "On   "}, {3, 0, "Off  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + " verify " + std::to_string(c.verify));
    fill_screen();
    program().verify_pref = c.verify;
    draw_key_panel(pos, colors, c.page);
    EXPECT_EQ(panel(), marking_page(c.shown));
  }
}

TEST_F(KeyPanel, PanelFollowsTheMarkerPosition) {
  pos.keys_row = 3;
  pos.keys_col = 10;
  draw_key_panel(pos, colors, 1);
  EXPECT_EQ(sim.text(3, 10, 22), ctrl_page[0]);
  EXPECT_EQ(sim.text(10, 10, 22), ctrl_page[7]);
}

using ConfirmExit = DialogTest;

TEST_F(ConfirmExit, AsksInItsBoxWithTheCursorParked) {
  open_until_keys_run_out([] { confirm_exit(frame_color, text_color); });
  expect_box(10, 27, 7, 28);
  expect_text(12, 31, "*** Confirm Exit ***");
  EXPECT_EQ(sim.text(14, 31, 17), "   -- Yes | No --");
  EXPECT_EQ(sim.attr(14, 34), text_color);
  EXPECT_FALSE(sim.machine.video.cursor_on_screen());
}

TEST_F(ConfirmExit, AcceptsYAndNInEitherCaseIgnoringEverythingElseSilently) {
  struct Case {
    std::string typed;
    int result;
  };
  const std::vector<Case> cases = {{"y", 89}, {"n", 78}, {"Y", 89}, {"N", 78}, {"xq1n", 78}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    sim.keys.push_text(c.typed);
    EXPECT_EQ(confirm_exit(frame_color, text_color), c.result);
    // For "xq1n" the x, q and 1 are consumed on the way to n, so nothing stays queued.
    EXPECT_EQ(sim.keys.remaining(), 0u);
  }
  sim.keys.push(key::f1);
  sim.keys.push(key::enter);
  sim.keys.push_text("y");
  EXPECT_EQ(confirm_exit(frame_color, text_color), 89);
  EXPECT_EQ(sim.speaker.beeps, 0);
}

TEST_F(ConfirmExit, KeyTypedAheadIsNotTheAnswer) {
  // The third argument marks the y as typed before the question; if it counted, the result would
  // be 89.
  sim.keys.push(key::lower_y, 0, true);
  sim.keys.push_text("n");
  EXPECT_EQ(confirm_exit(frame_color, text_color), 78);
  EXPECT_EQ(sim.keys.remaining(), 0u);
}

TEST_F(ConfirmExit, NoPutsBackTheScreen) {
  const auto before = snapshot();
  sim.keys.push_text("n");
  EXPECT_EQ(confirm_exit(frame_color, text_color), 78);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace corvina::test
