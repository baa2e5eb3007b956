// Start-up of the browser: the work block and the rows it holds, the first frame,
// and the ways the start can fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "browser/work_block.h"
#include "tests/browser/browser_fixture.h"

namespace corvina::test {
namespace {

TEST(WorkBlockRows, EveryAllocationStepHoldsHundredRowsFewer) {
  EXPECT_EQ(rows_for_block(block_bytes_for_rows(largest_listing_rows)), 32767);
  EXPECT_EQ(rows_for_block(64984), 964);
  EXPECT_EQ(rows_for_block(59384), 864);
  EXPECT_EQ(rows_for_block(31384), 364);
  EXPECT_EQ(rows_for_block(25784), 264);
}

struct StartupTest : BrowserFixture {};

TEST_F(StartupTest, TheLargestBlockHoldsAsManyRowsAsSixteenBitIndicesAllowAndDrawsTheFirstFrame) {
  make_files({"readme.txt"}, 1234);
  browse_until_waiting();
  EXPECT_EQ(program().entry_capacity, 32767);
  EXPECT_EQ(program().release_number, 1104);
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
  EXPECT_EQ(window_line(list_top), "  A     <DRIVE>" + std::string(31, ' '));
  EXPECT_EQ(window_line(list_top + 1), "  C     <DRIVE>" + std::string(31, ' '));
  EXPECT_EQ(name_on(list_top + 2), "README   TXT");
  EXPECT_EQ(sim.text(list_top + 2, list_left + 15, 8), "    1234");
  // Rows past the end are blank in the list colour; the bar is on row 0.
  EXPECT_EQ(window_line(list_top + 3), std::string(46, ' '));
  EXPECT_EQ(sim.attr(list_top + 3, list_left), list_color);
  EXPECT_EQ(bar_row(), list_top);
  EXPECT_EQ(status_line(3), "   1 Files   1,234       ");
  EXPECT_EQ(key_line(0), "^A Attr     ^M Mark   ");
  EXPECT_EQ(program().start_dir, "\\");
  EXPECT_EQ(program().start_drive, 2);
  // The markers of the template are gone.
  EXPECT_EQ(sim.screen().find('~'), std::string::npos) << sim.screen();
}

// Each request that the far heap refuses is followed by one for at least 100 rows
// fewer, on the steps of 264 + 100 k rows.
TEST_F(StartupTest, AFarHeapLimitGivesTheLargestStepThatFits) {
  struct Case {
    std::size_t limit;
    int rows;
  };
  const Case cases[] = {
      {11000 + 56 * 32767, 32767}, {11000 + 56 * 32767 - 1, 32664}, {11000 + 56 * 32664, 32664},
      {11000 + 56 * 32664 - 1, 32564}, {65000, 964}, {64984, 964}, {64983, 864}, {59384, 864},
      {31384, 364}, {25784, 264},
  };
  for (const Case& c : cases) {
    sim.machine.runtime.set_far_heap_limit(c.limit);
    browse_until_waiting();
    EXPECT_EQ(program().entry_capacity, c.rows) << "limit " << c.limit;
    EXPECT_EQ(program().listing_buffer, nullptr) << "released when the browser was left";
  }
}

struct SmallHeapTest : BrowserFixture {
  SmallHeapTest() : BrowserFixture(with_heap_limit(25784)) {}
};

TEST_F(SmallHeapTest, SmallestBlockHoldsTwoHundredSixtyFourRowsAndTruncatesTheListing) {
  for (int i = 0; i < 300; ++i) sim.write_file("f" + std::to_string(i), "x");
  type({key::letter(' ')});  // closes the truncation message
  browse_until_waiting();
  EXPECT_EQ(program().entry_capacity, 264);
  // 264 rows: the drive rows of A and C and 262 files.
  EXPECT_EQ(status_line(3).substr(0, 13), " 262 Files   ");
}

TEST_F(SmallHeapTest, TruncationIsReportedBeforeTheListingShows) {
  for (int i = 0; i < 300; ++i) sim.write_file("f" + std::to_string(i), "x");
  browse_until_waiting();
  EXPECT_NE(sim.screen().find("Directory listing truncated."), std::string::npos)
      << sim.screen();
}

struct NoMemoryTest : BrowserFixture {
  NoMemoryTest() : BrowserFixture(with_heap_limit(25783)) {}
};

TEST_F(NoMemoryTest, LessThanTheSmallestBlockEndsWithTheMessageAndZero) {
  EXPECT_EQ(browse(), 0);
  EXPECT_NE(sim.tty.out.find("NOT ENOUGH MEMORY TO RUN PROGRAM"), std::string::npos);
  EXPECT_EQ(sim.keys.waits(), 0);
  EXPECT_EQ(program().listing_buffer, nullptr);
}

TEST_F(StartupTest, VerifyIsSavedAndSetFromThePreference) {
  sim.machine.dos.set_verify(true);
  program().verify_pref = 0;
  browse_until_waiting();
  EXPECT_EQ(program().saved_verify, 1);
  EXPECT_FALSE(sim.machine.dos.verify());
}

TEST_F(StartupTest, BufferIsReleasedWhenTheBrowserIsLeftByAnException) {
  browse_until_waiting();
  EXPECT_EQ(program().listing_buffer, nullptr);
  // The heap has all of its room back: a second browser gets the full block again.
  sim.machine.runtime.set_far_heap_limit(block_bytes_for_rows(largest_listing_rows));
  browse_until_waiting();
  EXPECT_EQ(program().entry_capacity, 32767);
}

struct OldDosTest : BrowserFixture {};

TEST_F(OldDosTest, DosBeforeThreeIsAFatalExitWithTheVerifyFlagOff) {
  sim.machine.dos.set_version(2, 11);
  sim.machine.dos.set_verify(true);
  type({key::letter(' ')});
  EXPECT_EQ(expect_program_exit([this] { browse(); }), 0);
  EXPECT_NE(sim.tty.out.find("Need MSDOS 3.0+ or PCDOS 3.2+"), std::string::npos);
  EXPECT_FALSE(sim.machine.dos.verify());
  EXPECT_EQ(program().listing_buffer, nullptr);
}

struct SubdirectoryStartTest : BrowserFixture {
  SubdirectoryStartTest() : BrowserFixture(starting_in("docs/old")) {}
};

TEST_F(SubdirectoryStartTest, StartsWhereTheHostIsWithTheParentRowFirst) {
  browse_until_waiting();
  EXPECT_EQ(program().start_dir, "\\DOCS\\OLD");
  EXPECT_EQ(path_line().substr(0, 19), " C:\\DOCS\\OLD\\*.*   ");
  EXPECT_EQ(window_line(list_top).substr(0, 23), "  ..           <PARENT>");
}

TEST_F(StartupTest, ReadBrokenOffAtStartShowsTheMessageAndEndsWithMinusOne) {
  sim.fs.fail_paths(sim.drive_dir('C').string(), ENXIO);
  type({key::letter('a')});  // aborts the read
  browse_until_waiting();
  EXPECT_NE(sim.screen().find("Cannot read directory"), std::string::npos) << sim.screen();

  // Abort the read, close the message, and abort putting back the start directory.
  type({key::letter('a'), key::letter(' '), key::letter('a')});
  EXPECT_EQ(browse(), -1);
  EXPECT_EQ(program().listing_buffer, nullptr);
}

}  // namespace
}  // namespace corvina::test
