// Marking, the disk figures, the amounts and the status panel.
#include <sys/statvfs.h>

#include <cmath>
#include <string>

#include "listing/list_window.h"
#include "listing/marking.h"
#include "tests/listing/listing_fixture.h"

namespace corvina::test {
namespace {

// These tests change marks and totals in a hand-built listing and then compare three things that
// must agree: the mark column of the rows, the running totals and the text of the status panel.
// The marking calls update the rows and `totals` together, and the panel is drawn from `totals`
// and the view's row counts. The disk figures take a path of their own into the same totals,
// either from given cluster counts or from the host's file system. The amounts shown in the panel
// are tested by themselves at the end, through `format_amount`.
struct Marking : ListingFixture {
  LayoutPos pos = template_pos();
  LayoutColors colors = template_colors();

  // The parent, drives A and C, three directories and five files.
  Marking() {
    // The order gives the indexes used below: parent 0, drives 1 and 2, directories 3 to 5,
    // BIG.DAT 6, B.TXT 8 and EMPTY 10.
    add_parent();
    add_drive('A');
    add_drive('C');
    add_dir("DOCS");
    add_dir("GAMES");
    add_dir("TOOLS");
    add_file("BIG.DAT", 1'234'567);
    add_file("A.TXT", 100);
    add_file("B.TXT", 200);
    add_file("C.TXT", 300);
    add_file("EMPTY", 0);
    totals.listing_bytes = 1'234'567 + 600;
  }
  std::string panel_line(int i) const { return sim.text(pos.status_row + i, pos.status_col, 25); }
  // The marks are counted from the rows themselves, as a check on `totals.marked_count` that does
  // not depend on it. A failure flag is not counted.
  int marked_rows() const {
    int n = 0;
    for (int i = 0; i < view.row_count; ++i) n += listing_row(i)[col_mark] == mark_set;
    return n;
  }
};

// The second call meets rows that are already marked and must not add them again, or the count
// would be 10. EMPTY adds one to the count and nothing to the bytes.
TEST_F(Marking, MarkAllTwiceCountsEachFileOnce) {
  mark_all(colors, pos, view, totals);
  mark_all(colors, pos, view, totals);
  EXPECT_EQ(totals.marked_count, 5);
  EXPECT_EQ(marked_rows(), 5);
  EXPECT_EQ(totals.marked_bytes, 1'234'567.0 + 600.0);
  // Rows 0 to 5 are the parent, the drives and the directories, which marking all passes over.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(listing_row(i)[col_mark], ' ') << "row " << i;
  EXPECT_EQ(panel_line(4), "   5 Marked  1,235,167   ");
  EXPECT_EQ(sim.ch(pos.list_top + 6, pos.list_left), 251) << "the window shows the marks";
}

// The panel line is checked as well as the totals, because the call has to redraw what the marking
// before it had drawn.
TEST_F(Marking, UnmarkAllClearsEveryMarkAndBothTotals) {
  mark_all(colors, pos, view, totals);
  unmark_all(colors, pos, view, totals);
  EXPECT_EQ(totals.marked_count, 0);
  EXPECT_EQ(totals.marked_bytes, 0.0);
  EXPECT_EQ(marked_rows(), 0);
  EXPECT_EQ(panel_line(4), "   0 Marked  0           ");
}

TEST_F(Marking, MarkAllWithoutFilesChangesNothing) {
  // Shortening the count is enough to take the files out of the listing, since they are its last
  // rows.
  view.row_count = 6;  // the parent, the drives and the directories
  totals.marked_count = 0;
  mark_all(colors, pos, view, totals);
  EXPECT_EQ(totals.marked_count, 0);
  EXPECT_EQ(totals.marked_bytes, 0.0);
  EXPECT_EQ(marked_rows(), 0);
}

// Marking all goes through the whole listing, but neither the highlighted index nor the bar's
// screen row may end up elsewhere.
TEST_F(Marking, MarkAllKeepsTheHighlightOnItsEntry) {
  view.highlight_index = 8;  // B.TXT on the window's line 8
  pos.bar_row = static_cast<std::int16_t>(pos.list_top + 8);
  mark_all(colors, pos, view, totals);
  EXPECT_EQ(view.highlight_index, 8);
  EXPECT_EQ(pos.bar_row, pos.list_top + 8);
}

// The mode decides about directories only: 1 refuses them, 0 takes them. The parent and the drives
// are refused even with mode 0. BIG.DAT is larger than 16 bits can hold; cut to 16 bits its size
// would come out as 54,919.
TEST_F(Marking, MarkOneTakesTheWholeSizeAndRefusesWhatCannotBeMarked) {
  view.highlight_index = 6;  // BIG.DAT
  EXPECT_EQ(mark_one(1, view, totals), 0);
  EXPECT_EQ(totals.marked_bytes, 1'234'567.0);
  EXPECT_EQ(totals.marked_count, 1);
  EXPECT_EQ(mark_one(1, view, totals), 0);
  EXPECT_EQ(totals.marked_count, 1) << "a marked row is counted once";

  for (int index : {0, 1, 2}) {  // the parent and the drives
    view.highlight_index = static_cast<std::int16_t>(index);
    EXPECT_EQ(mark_one(0, view, totals), -1);
  }
  view.highlight_index = 3;  // DOCS
  EXPECT_EQ(mark_one(1, view, totals), -1);
  // Three refusals in the loop and one for DOCS make four beeps; marking a row that is already
  // marked gives none.
  EXPECT_EQ(sim.speaker.beeps, 4);
  EXPECT_EQ(totals.marked_count, 1);
  EXPECT_EQ(mark_one(0, view, totals), 0) << "mode 0 takes a directory";
  EXPECT_EQ(listing_row(3)[col_mark], mark_set);
  EXPECT_EQ(totals.marked_count, 2);
  // A directory's size is 0, so it raises the count to 2 and leaves the bytes as they were.
  EXPECT_EQ(totals.marked_bytes, 1'234'567.0);
}

// The return value tells whether the mark column changed, which is not the same as a change in the
// totals: going from marked to flagged returns true, yet count and bytes stay.
TEST_F(Marking, SetRowMarkKeepsTheTotalsAndCountsAFlaggedRowAsMarked) {
  EntryLine& big = listing_row(6);  // BIG.DAT
  struct Step {
    char mark;
    bool changed;
    int count;
    double bytes;
  };
  // The steps run on one row in sequence, so each starts from the mark the step before it left.
  const Step steps[] = {
      {mark_set, true, 1, 1'234'567},    {mark_set, false, 1, 1'234'567},
      {mark_failed, true, 1, 1'234'567},  // flagged while a command runs: still marked
      {mark_set, true, 1, 1'234'567},    {mark_clear, true, 0, 0},
      {mark_clear, false, 0, 0},         {mark_failed, true, 1, 1'234'567},
      {mark_clear, true, 0, 0},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(set_row_mark(big, step.mark, totals), step.changed) << int(step.mark);
    EXPECT_EQ(big[col_mark], step.mark);
    EXPECT_EQ(totals.marked_count, step.count);
    EXPECT_EQ(totals.marked_bytes, step.bytes);
  }
  // A count that says nothing is marked never goes below 0.
  big[col_mark] = mark_set;
  // The mark was written straight into the row, past the totals, so the count is 0 while the row
  // says it is marked. Clearing it must give 0 and not -1.
  EXPECT_TRUE(set_row_mark(big, mark_clear, totals));
  EXPECT_EQ(totals.marked_count, 0);
}

// A cluster is 2 x 512 = 1,024 bytes, so 713 clusters give 730,112 in total, 356 free ones give
// 364,544, and the difference of 357 clusters is the 365,568 in use.
TEST_F(Marking, PanelShowsTheDiskFiguresFilesAndSortOrder) {
  platform::DiskFree disk;
  disk.sectors_per_cluster = 2;
  disk.bytes_per_sector = 512;
  disk.available_clusters = disk.free_clusters = 356;
  disk.total_clusters = 713;
  set_disk_figures(totals, disk);
  EXPECT_EQ(totals.total_bytes, 730'112.0);
  EXPECT_EQ(totals.used_bytes, 365'568.0);
  EXPECT_EQ(totals.free_bytes, 364'544.0);
  draw_status_panel(colors, pos, totals, view);
  EXPECT_EQ(panel_line(0), " Total Space 730,112     ");
  EXPECT_EQ(panel_line(1), " Space Used  365,568     ");
  EXPECT_EQ(panel_line(2), " Free Space  364,544     ");
  // The eight files are the rows from `first_sortable` on, 11 - 3, so the three directories are
  // counted with them.
  EXPECT_EQ(panel_line(3), "   8 Files   1,235,167   ");
  EXPECT_EQ(panel_line(4), "   0 Marked  0           ");
  EXPECT_EQ(panel_line(5), " Sort Order  None        ");
  EXPECT_EQ(sim.attr(pos.status_row, pos.status_col), colors.status_color);
  EXPECT_FALSE(sim.machine.video.cursor_on_screen());

  const char* names[] = {"None ", "Date ", "Alpha", "Time ", "Ext  ", "Size "};
  for (int order = 0; order <= 5; ++order) {
    totals.sort_order = static_cast<std::int16_t>(order);
    draw_status_panel(colors, pos, totals, view);
    EXPECT_EQ(panel_line(5), std::string(" Sort Order  ") + names[order] + "       ");
  }
  // The loop has just left "Size" on this line. An order without a name must write blanks over it
  // as well.
  totals.sort_order = 7;
  draw_status_panel(colors, pos, totals, view);
  EXPECT_EQ(panel_line(5), " Sort Order" + std::string(14, ' ')) << "no name, and the old one is gone";
}

// A listing may hold 32,767 rows: a count of four or five digits takes the blanks
// after its label and keeps the amount where it is, 25 places in all.
TEST_F(Marking, PanelCountsOfManyDigitsKeepTheAmountInItsPlace) {
  struct Case {
    int files;
    int marked;
    const char* files_line;
    const char* marked_line;
  };
  // The amount starts in column 13 of the line whatever the count. "Marked" is one letter longer
  // than "Files", so with five digits its line gives up the leading blank too.
  const Case cases[] = {
      {999, 999, " 999 Files   1,235,167   ", " 999 Marked  1,235,167   "},
      {1000, 1000, " 1000 Files  1,235,167   ", " 1000 Marked 1,235,167   "},
      {32764, 32764, " 32764 Files 1,235,167   ", "32764 Marked 1,235,167   "},
  };
  totals.marked_bytes = totals.listing_bytes;
  for (const Case& c : cases) {
    // Only the counts are raised; no rows are built for them, as the panel works from the counts.
    // With three rows before the files, 32,764 makes 32,767, the most a signed 16-bit count can
    // hold.
    view.row_count = static_cast<std::int16_t>(view.first_sortable + c.files);
    totals.marked_count = static_cast<std::int16_t>(c.marked);
    draw_status_panel(colors, pos, totals, view);
    EXPECT_EQ(panel_line(3), c.files_line);
    EXPECT_EQ(panel_line(4), c.marked_line);
    EXPECT_EQ(sim.ch(pos.status_row + 3, pos.status_col + 25), sim.ch(pos.status_row + 6, pos.status_col + 25))
        << "nothing written past the panel";
  }
}

// Blocks kept for the superuser are free but cannot be used, so they count neither as used nor as
// free space, and used plus free falls short of the total. With 4,096-byte blocks, 10 MiB is 2,560
// blocks, of which 560 are shown as free.
TEST_F(Marking, RefreshReadsTheCurrentDriveAsDfShowsIt) {
  struct statvfs real;
  ASSERT_EQ(::statvfs(sim.drive_dir('C').c_str(), &real), 0);
  if (real.f_blocks * real.f_frsize < 64ull * 1024 * 1024) {
    GTEST_SKIP() << "the file system of the drive reports no size of 64 MiB or more";
  }
  // A disk with 10 MiB left, of which 2,000 blocks are kept for the superuser.
  sim.fs.fill_after(10 * 1024 * 1024);
  sim.fs.reserve_blocks(2000);
  refresh_disk_figures(totals);
  ASSERT_TRUE(disk_figures_known(totals));
  struct statvfs vfs;
  ASSERT_EQ(::statvfs(sim.drive_dir('C').c_str(), &vfs), 0);
  const double unit = static_cast<double>(vfs.f_frsize);
  // A part of a block at the end cannot be given out, so the 10 MiB are rounded down to whole
  // blocks.
  const double free_blocks = std::floor(10 * 1024 * 1024 / unit);
  EXPECT_EQ(totals.total_bytes, unit * static_cast<double>(vfs.f_blocks));
  EXPECT_EQ(totals.used_bytes, totals.total_bytes - unit * free_blocks);
  EXPECT_EQ(totals.free_bytes, unit * (free_blocks - 2000));
}

// Moving the drive's directory away makes the query fail. No key is queued, so the refresh has to
// get by without asking the user, and it has to take the error record itself.
TEST_F(Marking, PanelSaysUnknownWhenTheFreeSpaceCannotBeRead) {
  std::filesystem::rename(sim.drive_dir('C'), sim.root / "C-away");
  refresh_disk_figures(totals);
  std::filesystem::rename(sim.root / "C-away", sim.drive_dir('C'));
  EXPECT_FALSE(disk_figures_known(totals));
  EXPECT_EQ(take_critical_error(), 0) << "no record is left for the next caller";
  draw_status_panel(colors, pos, totals, view);
  EXPECT_EQ(panel_line(0), " Total Space unknown     ");
  EXPECT_EQ(panel_line(1), " Space Used  unknown     ");
  EXPECT_EQ(panel_line(2), " Free Space  unknown     ");
  // Only the disk lines depend on the query; the file line still shows its figures.
  EXPECT_EQ(panel_line(3), "   8 Files   1,235,167   ");
}

std::string amount(double value) {
  char text[12];
  // The buffer is filled first so that a missing end mark shows up. Its twelve places hold eleven
  // characters and the terminator.
  std::memset(text, '#', sizeof text);
  format_amount(value, text);
  EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr);
  return text;
}

// 999,999,999 takes exactly the eleven characters there are; the next amount would need thirteen
// with its separators, and so changes to a unit.
TEST(FormatAmount, ThousandsSeparatorsUpTo999999999) {
  EXPECT_EQ(amount(0), "0");
  EXPECT_EQ(amount(7), "7");
  EXPECT_EQ(amount(999), "999");
  EXPECT_EQ(amount(1000), "1,000");
  EXPECT_EQ(amount(65'536), "65,536");
  EXPECT_EQ(amount(1'234'567), "1,234,567");
  EXPECT_EQ(amount(999'999'999), "999,999,999");
}

// The units are decimal and the amount is cut, not rounded: 1,234,567,890 gives 1,234 MB. The next
// unit is taken when six digits no longer suffice, so 999,999 MB is followed by 1,000 GB.
TEST(FormatAmount, LargerAmountsInWholeUnitsThatFit) {
  EXPECT_EQ(amount(1'000'000'000), "1,000 MB");
  EXPECT_EQ(amount(1'234'567'890), "1,234 MB");
  EXPECT_EQ(amount(999'999'999'999), "999,999 MB");
  EXPECT_EQ(amount(1'000'000'000'000), "1,000 GB");
  EXPECT_EQ(amount(2'000'398'934'016), "2,000 GB");
  EXPECT_EQ(amount(18'446'744'073'709'551'615.0), "18,446 PB");
  EXPECT_EQ(amount(-1'234), "-1,234");
  EXPECT_EQ(amount(std::nan("")), "unknown");
  // Steps of 3.7 pass through each unit with many different leading digits, to show that the
  // length limit holds between the chosen values and far above 64 bits.
  for (double v = 1; v < 1e30; v *= 3.7) {
    EXPECT_LE(amount(v).size(), 11u) << v;
  }
}

}  // namespace
}  // namespace corvina::test
