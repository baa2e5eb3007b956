// The list window: paging, running the highlight, refilling, and the path line.
#include <algorithm>
#include <string>
#include <vector>

#include "listing/list_window.h"
#include "tests/listing/listing_fixture.h"

namespace corvina::test {
namespace {

// Builds a listing, draws a window on it with show(), calls one of the paging or refill functions
// and compares the highlight, the bar's screen row and the lines drawn. No top row is passed
// around: the row on the first line follows from highlight_index minus the bar's distance from
// list_top, so the two values must always change together. Page functions leave drawing the bar to
// the browser, while move_highlight_to draws it itself.
struct ListWindow : ListingFixture {
  LayoutPos pos = template_pos();
  LayoutColors colors = template_colors();
  // The lines from list_top to list_bottom, both included: with row 0 on top, row 15 is on the
  // bottom line.
  static constexpr int height = 16;

  void fill(int rows) {
    for (int i = 0; i < rows; ++i) {
      char name[16];
      // The number makes each row's text different, so a window that starts one row off cannot
      // pass for the right one.
      std::snprintf(name, sizeof name, "F%02d.TXT", i);
      add_file(name, static_cast<std::uint64_t>(i));
    }
  }
  // Draws the window with `top` on its first line and the bar on `highlight`.
  void show(int top, int highlight) {
    view.highlight_index = static_cast<std::int16_t>(highlight);
    pos.bar_row = static_cast<std::int16_t>(pos.list_top + (highlight - top));
    // Needed before the refill, which puts the highlight on the remembered entry and falls back to
    // the top line when it finds none.
    view.remembered_row = listing_row(highlight);
    refill_window(view, pos, colors.list_color);
    // Drawn after the refill, which writes its lines in list_color and would cover the bar.
    draw_current_row(view, pos.bar_row, pos.list_left, colors.bar_color);
  }
  std::string line(int screen_row) const { return sim.text(screen_row, pos.list_left, 46); }
  std::string expected(int index) const {
    // Lines past the end of the listing must be blank, so leftovers from an earlier, longer window
    // are caught.
    return index < view.row_count ? row_text(index, 46) : std::string(46, ' ');
  }
  // The window's lines show the rows from `top` on.
  void expect_window_from(int top) const {
    for (int i = 0; i < height; ++i) {
      EXPECT_EQ(line(pos.list_top + i), expected(top + i)) << "window line " << i;
    }
  }
  std::vector<std::uint8_t> screen_bytes() const {
    auto page = sim.machine.video.page(0);
    // Returns a copy, as the page itself changes with the next drawing.
    return {page.begin(), page.end()};
  }
};

TEST_F(ListWindow, PageUpFirstRunsTheBarToTheTopLineThenScrollsAPage) {
  fill(40);
  show(20, 22);
  const auto before = screen_bytes();
  // The window shows rows 20 to 35 and the bar is on 22, so the first call only goes to row 20.
  // The next steps back 16 rows to 4, and the third would pass row 0 and stops there.
  page_up(view, pos, colors.list_color);
  EXPECT_EQ(view.highlight_index, 20);
  EXPECT_EQ(pos.bar_row, pos.list_top);
  EXPECT_EQ(screen_bytes(), before) << "only the bar moved, and the browser draws it";

  page_up(view, pos, colors.list_color);
  EXPECT_EQ(view.highlight_index, 4);
  EXPECT_EQ(pos.bar_row, pos.list_top);
  expect_window_from(4);

  page_up(view, pos, colors.list_color);  // less than a page is left
  EXPECT_EQ(view.highlight_index, 0);
  expect_window_from(0);
  page_up(view, pos, colors.list_color);  // at the first row nothing happens
  EXPECT_EQ(view.highlight_index, 0);
  expect_window_from(0);
}

TEST_F(ListWindow, PageDownOnAShortListingStopsAtTheLastRow) {
  fill(5);
  show(0, 0);
  // There are fewer rows than lines, so the bar stops on row 4 and not on the bottom line, and the
  // window does not scroll.
  page_down(view, pos, colors.list_color);
  EXPECT_EQ(view.highlight_index, 4);
  EXPECT_EQ(pos.bar_row, pos.list_top + 4);
  page_down(view, pos, colors.list_color);
  EXPECT_EQ(view.highlight_index, 4);
  EXPECT_EQ(pos.bar_row, pos.list_top + 4);
  expect_window_from(0);
}

TEST_F(ListWindow, PageDownFromTheBottomLineScrollsAPageOrToTheEnd) {
  fill(40);
  show(0, 15);
  // The bar is already on the bottom line, so the page scrolls: 15 + 16 gives row 31, with row 16
  // on top. Another page would reach 47, past the last row 39, so the window ends there and starts
  // at 24.
  page_down(view, pos, colors.list_color);
  EXPECT_EQ(view.highlight_index, 31);
  EXPECT_EQ(pos.bar_row, pos.list_bottom);
  expect_window_from(16);
  EXPECT_EQ(sim.attr(pos.list_top, pos.list_left), colors.list_color) << "lines filled in list_color";
  page_down(view, pos, colors.list_color);
  EXPECT_EQ(view.highlight_index, 39);
  expect_window_from(24);
}

TEST_F(ListWindow, MoveHighlightAboveTheWindowRunsToTheTopThenScrolls) {
  fill(40);
  show(20, 23);
  // Row 5 lies above the window's first row 20, so the window scrolls until row 5 is on the top
  // line, and the bar stays there.
  move_highlight_to(view, pos, colors, 5);
  EXPECT_EQ(view.highlight_index, 5);
  EXPECT_EQ(pos.bar_row, pos.list_top);
  expect_window_from(5);
  EXPECT_EQ(sim.attr(pos.list_top, pos.list_left + 5), colors.bar_color);
  EXPECT_EQ(sim.attr(pos.list_top + 1, pos.list_left + 5), colors.list_color);
}

TEST_F(ListWindow, MoveHighlightWithinAndBelowTheWindow) {
  fill(40);
  show(0, 0);
  move_highlight_to(view, pos, colors, 3);
  EXPECT_EQ(pos.bar_row, pos.list_top + 3);
  expect_window_from(0);
  EXPECT_EQ(sim.attr(pos.list_top, pos.list_left + 5), colors.list_color) << "the old bar is gone";
  EXPECT_EQ(sim.attr(pos.list_top + 3, pos.list_left + 5), colors.bar_color);

  move_highlight_to(view, pos, colors, 39);
  EXPECT_EQ(view.highlight_index, 39);
  EXPECT_EQ(pos.bar_row, pos.list_bottom);
  // Going down, the target ends on the bottom line, so the window starts 15 rows earlier, at 24.
  expect_window_from(24);

  move_highlight_to(view, pos, colors, 39);  // already there: the bar is drawn
  EXPECT_EQ(sim.attr(pos.list_bottom, pos.list_left + 5), colors.bar_color);
  move_highlight_to(view, pos, colors, 500);  // past the end: the last row
  EXPECT_EQ(view.highlight_index, 39);
}

TEST_F(ListWindow, ALongRunEndsWithTheScreenOfEveryStepTaken) {
  fill(100);
  struct Run {
    int from_top, from, to;
  };
  for (const Run run : {Run{0, 2, 97}, Run{84, 99, 1}, Run{30, 40, 12}}) {
    // In pieces of at most a window height, as the bar runs step by step...
    show(run.from_top, run.from);
    for (int at = run.from; at != run.to;) {
      // The last piece is cut short at the target: from 2 the steps reach 18, 34, 50, 66 and 82,
      // and then 97 instead of 98.
      at = run.to > at ? std::min(at + height, run.to) : std::max(at - height, run.to);
      move_highlight_to(view, pos, colors, at);
    }
    const auto stepped = screen_bytes();
    // Saved now, because the show() below sets pos.bar_row anew for the second run.
    const int bar = pos.bar_row;
    // ...and in one run.
    show(run.from_top, run.from);
    move_highlight_to(view, pos, colors, run.to);
    EXPECT_EQ(view.highlight_index, run.to);
    EXPECT_EQ(pos.bar_row, bar);
    // The whole page is compared, so a line left undrawn or a bar left behind by the long run is
    // found even outside the final window lines.
    EXPECT_EQ(screen_bytes(), stepped) << run.from << " to " << run.to;
  }
}

TEST_F(ListWindow, RefillAfterTheLastRowsWereRemovedShowsTheLastPage) {
  fill(40);
  show(30, 35);
  view.row_count = 20;
  // The window started at row 30, which no longer exists with 20 rows. It moves back to 20 - 16 =
  // 4, the start of the last full page.
  refill_window(view, pos, colors.list_color);
  expect_window_from(4);
  EXPECT_EQ(view.highlight_index, 4) << "the remembered row is gone: the top line";
  EXPECT_EQ(pos.bar_row, pos.list_top);

  view.row_count = 5;
  refill_window(view, pos, colors.list_color);
  expect_window_from(0);
  EXPECT_EQ(line(pos.list_top + 5), std::string(46, ' '));
}

// The window started at the row that is now the end of a listing shorter than a
// window: stepping back a window height overshoots row 0, and the window starts there.
TEST_F(ListWindow, RefillOfAShortListingNeverStartsAboveTheFirstRow) {
  fill(40);
  show(5, 5);
  view.row_count = 5;
  // Here 5 - 16 would give row -11, so the start is held at 0. The remembered F05.TXT is outside
  // the shortened listing, and the highlight goes to the top line.
  refill_window(view, pos, colors.list_color);
  EXPECT_EQ(view.highlight_index, 0);
  EXPECT_EQ(pos.bar_row, pos.list_top);
  expect_window_from(0);
}

TEST_F(ListWindow, RefillKeepsTheHighlightOnTheRememberedEntry) {
  fill(40);
  show(10, 14);
  view.remembered_row = listing_row(14);
  refill_window(view, pos, colors.list_color);
  // The entry is still in the listing, so the window keeps row 10 on top and the bar stays four
  // lines below it.
  EXPECT_EQ(view.highlight_index, 14);
  EXPECT_EQ(pos.bar_row, pos.list_top + 4);
  expect_window_from(10);
}

TEST_F(ListWindow, PathLineShowsTheEndOfALongPathVerbatim) {
  const std::string path = "C:\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\YZ012345\\6789\\*.*";  // 47
  // The percent signs show that the path is written as plain text; used as a format, it would lose
  // them and read arguments that were never passed.
  const std::string long_path = path + "%d%s";                                        // 51
  draw_path_line(long_path.c_str(), pos.list_left, pos.path_row, colors.path_color);
  // Of the 51 characters the last 44 are shown, with a blank on either side, which fills the 46
  // columns. The end is kept because it holds the file pattern.
  EXPECT_EQ(sim.text(pos.path_row, pos.list_left, 46), " " + long_path.substr(long_path.size() - 44) + " ");
  EXPECT_EQ(sim.attr(pos.path_row, pos.list_left), colors.path_color);

  draw_path_line("C:\\100%\\*.*", pos.list_left, pos.path_row, colors.path_color);
  EXPECT_EQ(sim.text(pos.path_row, pos.list_left, 46), " C:\\100%\\*.*" + std::string(34, ' '));
}

TEST_F(ListWindow, ClearPathLineLeavesTheCursorForThePrompt) {
  draw_path_line("C:\\*.*", pos.list_left, pos.path_row, colors.path_color);
  clear_path_line(colors, pos);
  EXPECT_EQ(sim.text(pos.path_row, pos.list_left, 46), std::string(46, ' '));
  EXPECT_EQ(sim.machine.video.cursor_col(), pos.list_left);      // column list_left + 1, 0-based
  // Screen rows count from 1 and the cursor position from 0, hence the one less.
  EXPECT_EQ(sim.machine.video.cursor_row(), pos.path_row - 1);
}

TEST_F(ListWindow, DrawCurrentRowWritesTheVisibleColumnsAndParksTheCursor) {
  fill(3);
  view.highlight_index = 1;
  draw_current_row(view, 12, pos.list_left, colors.bar_color);
  EXPECT_EQ(line(12), row_text(1, 46));
  EXPECT_EQ(sim.attr(12, pos.list_left + 45), colors.bar_color);
  EXPECT_EQ(sim.text(12, pos.list_left + 46, 1), " ") << "the hidden keys are not written";
  EXPECT_FALSE(sim.machine.video.cursor_on_screen());
}

}  // namespace
}  // namespace corvina::test
