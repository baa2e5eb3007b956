// The list commands: marks, sort keys, the verify switch, the key panel pages and
// the release number.
#include <gtest/gtest.h>

#include <string>

#include "platform/host_api/host_parts.h"
#include "tests/browser/browser_fixture.h"

namespace corvina::test {
namespace {

// Sorted by name: A, C, SUB (a directory), ONE (100 bytes), THREE (300), TWO (200).
struct ListCommandsTest : BrowserFixture {
  // F9 is only queued here. It runs ahead of the keys a test types, so the first run of each test
  // works on the listing in name order.
  ListCommandsTest() {
    sim.write_file("sub/inner.txt", "abc");
    sim.write_file("one", std::string(100, 'x'));
    sim.write_file("two", std::string(200, 'x'));
    sim.write_file("three", std::string(300, 'x'));
    type({key::f9});
  }
  // Rows counted from A at list_top, with THREE at list_top + 4. They hold in name order only: by
  // size, TWO moves up to list_top + 4 and two_row shows THREE.
  static constexpr int sub_row = list_top + 2;
  static constexpr int one_row = list_top + 3;
  static constexpr int two_row = list_top + 5;
  bool marked(int row) const { return sim.ch(row, list_left) == 251; }
  std::string marked_line() const { return status_line(4); }
};

TEST_F(ListCommandsTest, CtrlMOnTheLastRowMarksItAndTheBarStays) {
  type({key::ctrl_pgdn, key::ctrl_m});
  browse_until_waiting();
  EXPECT_TRUE(marked(two_row));
  EXPECT_EQ(bar_row(), two_row);
  EXPECT_EQ(marked_line(), "   1 Marked  200         ");
}

// Three Downs reach ONE. Ctrl+M marks it and moves to THREE, Up goes back, and the second Ctrl+M
// leaves the mark on and moves down again. A toggle would end with 0 marked instead of 1.
TEST_F(ListCommandsTest, CtrlMMarksAndMovesDownAndOnAMarkedRowOnlyMoves) {
  type({key::down, key::down, key::down, key::ctrl_m, key::up, key::ctrl_m});
  browse_until_waiting();
  EXPECT_TRUE(marked(one_row));
  EXPECT_FALSE(marked(one_row + 1));
  EXPECT_EQ(bar_row(), one_row + 1);
  EXPECT_EQ(marked_line(), "   1 Marked  100         ");
}

// The bar must stay after the first beep: had it moved, the two Downs would end one row below SUB,
// on ONE, and the second Ctrl+M would mark that file.
TEST_F(ListCommandsTest, CtrlMOnDriveParentOrDirectoryRowsOnlyBeeps) {
  type({key::ctrl_m, key::down, key::down, key::ctrl_m});
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 2);
  EXPECT_EQ(bar_row(), sub_row);
  EXPECT_FALSE(marked(list_top));
  EXPECT_FALSE(marked(sub_row));
  EXPECT_EQ(marked_line(), "   0 Marked  0           ");
}

TEST_F(ListCommandsTest, CtrlUUnmarksAndOnAnUnmarkedRowOnlyMovesDown) {
  // Mark ONE and TWO, then Ctrl+U on ONE (marked) and on THREE (not marked).
  type({key::down, key::down, key::down, key::ctrl_m, key::down, key::ctrl_m, key::up, key::up,
        key::ctrl_u, key::ctrl_u});
  // The first Ctrl+U clears ONE and steps to THREE; the second finds no mark there and steps to
  // TWO, whose 200 bytes are all that stays marked.
  browse_until_waiting();
  EXPECT_FALSE(marked(one_row));
  EXPECT_FALSE(marked(one_row + 1));
  EXPECT_TRUE(marked(two_row));
  EXPECT_EQ(bar_row(), two_row);
  EXPECT_EQ(marked_line(), "   1 Marked  200         ");
}

TEST_F(ListCommandsTest, EnterDoesNothing) {
  type({key::down, key::down, key::down, key::enter});
  browse_until_waiting();
  EXPECT_FALSE(marked(one_row));
  EXPECT_EQ(bar_row(), one_row);
  EXPECT_EQ(sim.speaker.beeps, 0);
}

TEST_F(ListCommandsTest, AltMMarksEveryFileAndAltUClearsEveryMark) {
  type({key::alt_m});
  browse_until_waiting();
  // 600 is 100 + 200 + 300: the drive and directory rows add nothing to the count or the sum.
  EXPECT_EQ(marked_line(), "   3 Marked  600         ");
  EXPECT_FALSE(marked(sub_row));

  type({key::f9, key::alt_m, key::alt_u});
  browse_until_waiting();
  EXPECT_EQ(marked_line(), "   0 Marked  0           ");
  EXPECT_FALSE(marked(one_row));
}

TEST_F(ListCommandsTest, F2FirstShowsThePanelPageThenSwitchesVerify) {
  type({key::f2});
  browse_until_waiting();
  EXPECT_EQ(key_line(2), " F2 Verify - Now On   ");
  EXPECT_EQ(program().verify_pref, 1);
  EXPECT_TRUE(sim.machine.dos.verify());

  // This run starts on the panel's first page again, so the first F2 only turns the page and the
  // second switches verify off. Two switches would have ended at On.
  type({key::f2, key::f2});
  browse_until_waiting();
  EXPECT_EQ(key_line(2), " F2 Verify - Now Off  ");
  EXPECT_EQ(program().verify_pref, 0);
  EXPECT_FALSE(sim.machine.dos.verify());
}

TEST_F(ListCommandsTest, F4TurnsTheKeyPanelPage) {
  type({key::f4});
  browse_until_waiting();
  EXPECT_EQ(key_line(0), "   Alt M Mark all     ");
  type({key::f4, key::f4});
  browse_until_waiting();
  EXPECT_EQ(key_line(0), "^A Attr     ^M Mark   ");
}

TEST_F(ListCommandsTest, SortKeysNameTheirOrderAndPutTheBarOnTheFirstRow) {
  struct Case {
    std::uint16_t key;
    const char* name;
  };
  for (const Case c : {Case{key::f8, "Date "}, Case{key::f9, "Alpha"}, Case{key::f5, "Size "},
                       Case{key::f6, "Ext  "}, Case{0x4100, "Time "}}) {
    // Down takes the bar off the first row, so finding it there afterwards shows that the sort key
    // moved it.
    type({key::down, c.key});
    browse_until_waiting();
    EXPECT_EQ(status_line(5), std::string(" Sort Order  ") + c.name + "       ") << c.name;
    EXPECT_EQ(bar_row(), list_top) << c.name;
    // Queued for the next case, which thus starts from name order.
    type({key::f9});
  }
}

TEST_F(ListCommandsTest, SizeOrderKeepsTheMarksAndF10ClearsThem) {
  type({key::alt_m, key::f5});
  browse_until_waiting();
  // Size order: SUB first, then ONE, TWO, THREE, every file still marked.
  EXPECT_EQ(name_on(sub_row), "SUB");
  EXPECT_EQ(name_on(two_row - 1), "TWO");
  EXPECT_TRUE(marked(one_row));
  EXPECT_TRUE(marked(two_row));
  EXPECT_EQ(marked_line(), "   3 Marked  600         ");

  type({key::f9, key::alt_m, key::f10});
  browse_until_waiting();
  EXPECT_EQ(marked_line(), "   0 Marked  0           ");
  EXPECT_EQ(status_line(5), " Sort Order  None        ");
  for (int row = list_top; row <= list_top + 5; ++row) EXPECT_FALSE(marked(row)) << row;
  // The order the directory search gives, not the size order it replaced.
  EXPECT_EQ(name_on(list_top + 2), "ONE");
  // SUB below ONE tells this from name order as well, since both sorts put SUB right after the
  // drives.
  EXPECT_EQ(name_on(list_top + 3), "SUB");
  EXPECT_EQ(name_on(list_top + 4), "THREE");
  EXPECT_EQ(name_on(list_top + 5), "TWO");
}

// Page, marks and order are all changed before Ctrl+G opens SUB, so the checks can tell a kept
// setting from a starting one.
TEST_F(ListCommandsTest, ReadingAnotherDirectoryKeepsSortOrderAndKeyPageButStartsTheMarksAgain) {
  // Size order puts SUB on the third row too.
  type({key::f4, key::alt_m, key::f5, key::down, key::down, key::ctrl_g});
  browse_until_waiting();
  EXPECT_EQ(path_line().substr(0, 12), " C:\\SUB\\*.* ");
  EXPECT_EQ(status_line(5), " Sort Order  Size        ");
  EXPECT_EQ(marked_line(), "   0 Marked  0           ");
  EXPECT_EQ(key_line(0), "   Alt M Mark all     ");
}

TEST_F(ListCommandsTest, AltRShowsTheReleaseOnlyWithCtrlAndAltAlone) {
  // The shift state must be exactly Ctrl and Alt: Num Lock on top of them keeps the number off the
  // screen. This run also shows that 1104 is not there beforehand.
  sim.keys.push(key::alt_r, platform::shift_ctrl | platform::shift_alt | platform::shift_num_lock);
  browse_until_waiting();
  EXPECT_EQ(sim.screen().find("1104"), std::string::npos) << sim.screen();

  sim.keys.push(key::alt_r, platform::shift_ctrl | platform::shift_alt);
  browse_until_waiting();
  EXPECT_NE(sim.screen().find("1104"), std::string::npos) << sim.screen();
}

}  // namespace
}  // namespace corvina::test
