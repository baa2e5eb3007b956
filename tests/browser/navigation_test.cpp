// Moving the bar: Up, Down, the page keys, the ends of the listing, and the
// first-letter search.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/browser/browser_fixture.h"

namespace corvina::test {
namespace {

// In the root of C, sorted by name: rows 0 and 1 are the drives A and C, then the
// files F00 to F39, 42 rows for a window of 16.
struct LongListingTest : BrowserFixture {
  LongListingTest() {
    for (int i = 0; i < 40; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "f%02d", i);
      sim.write_file(name, "x");
    }
    type({key::f9});
  }
  // The file shown for row `index` of the listing.
  static std::string file(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d", index - 2);
    return name;
  }
};

TEST_F(LongListingTest, DownRunsTheBarToTheBottomLineWithoutScrolling) {
  for (int i = 0; i < 15; ++i) type({key::down});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_bottom);
  EXPECT_EQ(bar_name(), file(15));
  EXPECT_EQ(window_line(list_top).substr(2, 1), "A");
}

TEST_F(LongListingTest, DownOnTheBottomLineScrollsTheWindow) {
  for (int i = 0; i < 17; ++i) type({key::down});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_bottom);
  EXPECT_EQ(bar_name(), file(17));
  EXPECT_EQ(name_on(list_top), file(2));
  EXPECT_EQ(name_on(list_bottom - 1), file(16));
  // The line above the bar lost the bar colour when the window moved.
  EXPECT_EQ(sim.attr(list_bottom - 1, list_left + 2), list_color);
}

TEST_F(LongListingTest, UpOnTheFirstRowDoesNothing) {
  type({key::up, key::up});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top);
  EXPECT_EQ(window_line(list_top).substr(2, 1), "A");
}

TEST_F(LongListingTest, UpOnTheTopLineScrollsBackOneRow) {
  for (int i = 0; i < 20; ++i) type({key::down});   // row 20 on the bottom line
  for (int i = 0; i < 15; ++i) type({key::up});     // row 5 on the top line
  type({key::up});                                  // row 4, scrolled in
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top);
  EXPECT_EQ(bar_name(), file(4));
  EXPECT_EQ(name_on(list_top + 1), file(5));
}

TEST_F(LongListingTest, PageDownGoesToTheBottomLineFirstThenScrollsAWindow) {
  type({key::pgdn});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_bottom);
  EXPECT_EQ(bar_name(), file(15));

  type({key::f9, key::pgdn, key::pgdn});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_bottom);
  EXPECT_EQ(bar_name(), file(31));
  EXPECT_EQ(name_on(list_top), file(16));
}

TEST_F(LongListingTest, PageUpFromTheThirdLineOnlyMovesTheBarThenScrollsBack) {
  for (int i = 0; i < 20; ++i) type({key::down});  // rows 5 to 20 shown
  type({key::up, key::up, key::up, key::up, key::up, key::up, key::up, key::up, key::up,
        key::up, key::up, key::up, key::up});        // row 7, third line
  type({key::pgup});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top);
  EXPECT_EQ(bar_name(), file(5));

  type({key::f9});
  for (int i = 0; i < 20; ++i) type({key::down});
  for (int i = 0; i < 13; ++i) type({key::up});
  type({key::pgup, key::pgup});  // back by a window height, stopping at row 0
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top);
  EXPECT_EQ(window_line(list_top).substr(2, 1), "A");
}

TEST_F(LongListingTest, CtrlPageDownShowsTheLastRowsWithTheBarOnTheBottomLine) {
  type({key::ctrl_pgdn});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_bottom);
  EXPECT_EQ(bar_name(), file(41));
  EXPECT_EQ(name_on(list_top), file(26));
  for (int row = list_top; row < list_bottom; ++row) {
    EXPECT_EQ(sim.attr(row, list_left + 2), list_color) << "row " << row;
  }
}

TEST_F(LongListingTest, DownOnTheLastRowDoesNothingAndCtrlPageUpShowsTheTop) {
  type({key::ctrl_pgdn, key::down, key::down});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_bottom);
  EXPECT_EQ(bar_name(), file(41));

  type({key::f9, key::ctrl_pgdn, key::ctrl_pgup});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top);
  EXPECT_EQ(name_on(list_top + 2), file(2));
}

// Rows A, C, ONE, TWO, THREE: shorter than the window.
struct ShortListingTest : BrowserFixture {
  ShortListingTest() {
    make_files({"one", "two", "three"});
    type({key::f9});
  }
};

TEST_F(ShortListingTest, RowsBelowTheListingAreBlankAndDownStopsOnTheLastRow) {
  for (int i = 0; i < 8; ++i) type({key::down});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top + 4);
  EXPECT_EQ(bar_name(), "TWO");
  for (int row = list_top + 5; row <= list_bottom; ++row) {
    EXPECT_EQ(window_line(row), std::string(46, ' ')) << "row " << row;
    EXPECT_EQ(sim.attr(row, list_left), list_color) << "row " << row;
  }
}

TEST_F(ShortListingTest, CtrlPageDownActsAsPageDown) {
  type({key::ctrl_pgdn});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top + 4);
  EXPECT_EQ(window_line(list_top).substr(2, 1), "A");
}

TEST_F(ShortListingTest, PageDownStopsOnTheLastRow) {
  type({key::pgdn, key::pgdn});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top + 4);
}

// Rows A, C, APPLE, BANANA, BERRY, CHERRY.
struct LetterSearchTest : BrowserFixture {
  LetterSearchTest() {
    make_files({"banana", "cherry", "apple", "berry"});
    type({key::f9});
  }
};

TEST_F(LetterSearchTest, LetterGoesToTheNextRowStartingWithItInEitherCase) {
  type({key::letter('b')});
  browse_until_waiting();
  EXPECT_EQ(bar_name(), "BANANA");

  type({key::f9, key::letter('b'), key::letter('B')});
  browse_until_waiting();
  EXPECT_EQ(bar_name(), "BERRY");
}

TEST_F(LetterSearchTest, SearchDoesNotWrapAround) {
  type({key::letter('b'), key::letter('b'), key::letter('b'), key::letter('a')});
  browse_until_waiting();
  EXPECT_EQ(bar_name(), "BERRY");
  EXPECT_EQ(bar_row(), list_top + 4);
}

TEST_F(LetterSearchTest, FromTheFirstRowALetterCanSelectADriveRow) {
  type({key::letter('c')});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top + 1);
  EXPECT_EQ(window_line(bar_row()).substr(0, 15), "  C     <DRIVE>");

  type({key::f9, key::letter('c'), key::letter('c')});
  browse_until_waiting();
  EXPECT_EQ(bar_name(), "CHERRY");
}

// Outside a typed line a paste is ignored: its letters search for nothing.
TEST_F(LetterSearchTest, APasteIsNoLetterSearch) {
  sim.keys.push_paste("bc\n");
  type({key::letter('c')});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top + 1);  // the typed C: the drive row
}

TEST_F(LetterSearchTest, DigitsEnterAndFunctionKeysWithoutEntryDoNothing) {
  type({key::down, key::letter('7'), key::enter, 0x3D00 /* F3 */});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top + 1);
}

// Rows A, C, then A.ZIP, B.CAT, C.DOC: by extension CAT, DOC, ZIP.
struct ExtensionSearchTest : BrowserFixture {
  ExtensionSearchTest() { make_files({"a.zip", "b.cat", "c.doc"}); }
};

TEST_F(ExtensionSearchTest, WhileSortedByExtensionLettersMatchTheExtensionFromTheFirstFile) {
  type({key::f6, key::letter('c')});
  browse_until_waiting();
  EXPECT_EQ(bar_name(), "B        CAT");

  type({key::f6, key::letter('z')});
  browse_until_waiting();
  EXPECT_EQ(bar_name(), "A        ZIP");
}

TEST_F(ExtensionSearchTest, WhileSortedByExtensionDriveRowsAreNotSearched) {
  // Column 11 of a drive row holds the I of "<DRIVE>"; no file has an I extension.
  type({key::f6, key::letter('i')});
  browse_until_waiting();
  EXPECT_EQ(bar_row(), list_top);
}

TEST_F(ExtensionSearchTest, InOtherOrdersLettersMatchTheName) {
  type({key::f9, key::down, key::down, key::letter('c')});
  browse_until_waiting();
  EXPECT_EQ(bar_name(), "C        DOC");
}

}  // namespace
}  // namespace corvina::test
