// The editors' walk over the marked rows: the rows below the highlight first, then
// the highlighted row, then upwards; done, skip and stop; the mark it sets itself.
#include <map>
#include <string>
#include <vector>

#include "fileops/walk_marked_rows.h"
#include "listing/list_window.h"
#include "listing/marking.h"
#include "common/program_values.h"
#include "tests/listing/listing_fixture.h"

namespace corvina::test {
namespace {

using Outcomes = std::map<int, EditOutcome>;
using Indexes = std::vector<int>;

// Runs walk_marked_rows() over a listing built by hand, with a step that records each row it is
// given and answers with the outcome a plan names. The step also checks the state at every visit:
// the highlight, the bar, the title on the path line and the help topic must already belong to the
// row being edited. After the walk the tests compare the visiting order, the marks and totals
// left, and the path line, which must show the search path again. The fixture is shared by
// successive walks within a test, so `visited` has to be cleared between them.
constexpr RowWalk test_walk{"** Test Walk **", "rename", mark_any_row, AutoMarkShows::status_panel};

struct WalkMarkedRows : ListingFixture {
  LayoutPos pos = template_pos();
  LayoutColors colors = template_colors();
  Indexes visited;

  // Drives A and C, a directory, then files of 100 bytes up to row 11.
  WalkMarkedRows() {
    // The order of these calls fixes the indexes the tests use: the drives are rows 0 and 1, DOCS
    // is row 2, and F3 to F11 are rows 3 to 11, so a file's number is its row.
    add_drive('A');
    add_drive('C');
    add_dir("DOCS");
    for (const char* name : {"F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11"}) add_file(name, 100);
    std::snprintf(view.search_path, sizeof view.search_path, "C:\\*.*");
  }

  void mark(const Indexes& rows) {
    // Marks go through set_row_mark so that the count and bytes in `totals` follow them; writing
    // the mark column alone would leave the totals wrong.
    for (const int i : rows) set_row_mark(listing_row(i), mark_set, totals);
  }
  void highlight(int index) {
    view.highlight_index = static_cast<std::int16_t>(index);
    // The bar row and the highlight index must change together. This sum holds while the window
    // starts at row 0, as it does for these twelve rows.
    pos.bar_row = static_cast<std::int16_t>(pos.list_top + index);
  }
  Indexes marked() const {
    Indexes out;
    for (int i = 0; i < view.row_count; ++i)
      if (listing_row(i)[col_mark] == mark_set) out.push_back(i);
    return out;
  }
  std::string path_line() const { return sim.text(pos.path_row, pos.list_left, 46); }

  // A step that records its rows and what it saw of the screen, and ends each row as
  // `plan` says (done when the plan does not name it).
  EditStep step_by(const Outcomes& plan) {
    // The plan is captured by value, so the step does not depend on the argument it was built
    // from. The fixture is captured by pointer and must outlive the step.
    return [this, plan](int index, EntryLine& row) {
      // Compares addresses: the step must get the listing's own row, since an edit to a copy would
      // be lost.
      EXPECT_EQ(&row, &listing_row(index));
      EXPECT_EQ(view.highlight_index, index) << "the highlight is on the row edited";
      EXPECT_EQ(pos.bar_row, pos.list_top + index);
      EXPECT_EQ(sim.attr(pos.bar_row, pos.list_left + 2), colors.bar_color);
      EXPECT_EQ(path_line().substr(0, 16), " ** Test Walk **");
      EXPECT_EQ(program().help_topic, "rename");
      visited.push_back(index);
      const auto it = plan.find(index);
      return it == plan.end() ? EditOutcome::done : it->second;
    };
  }
  int walk(const EditStep& step, const RowWalk& how = test_walk) {
    return walk_marked_rows(view, pos, colors, totals, how, step);
  }
};

TEST_F(WalkMarkedRows, VisitsTheRowsBelowTheHighlightThenItThenThoseAbove) {
  struct Case {
    const char* what;
    int highlight;
    Indexes marks;
    Indexes order;
  };
  const Case cases[] = {
      {"highlight 5, marks 2, 7 and 9", 5, {2, 7, 9}, {7, 9, 2}},
      {"the highlighted row after those below", 6, {3, 6, 8, 11}, {8, 11, 6, 3}},
      {"the highlight on the last row", 11, {4, 11}, {11, 4}},
      {"the highlight on row 0", 0, {2, 5}, {2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    visited.clear();
    highlight(c.highlight);
    mark(c.marks);
    EXPECT_EQ(walk(step_by({})), 0);
    EXPECT_EQ(visited, c.order);
    // A row that ends as done loses its mark. The next case relies on this, as nothing else clears
    // the marks between cases.
    EXPECT_EQ(marked(), Indexes{});
    EXPECT_EQ(totals.marked_count, 0);
    EXPECT_EQ(totals.marked_bytes, 0.0);
    EXPECT_EQ(view.highlight_index, c.order.back()) << "the bar stays on the last row edited";
  }
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
  EXPECT_EQ(sim.text(pos.status_row + 4, pos.status_col, 25), "   0 Marked  0           ");
}

TEST_F(WalkMarkedRows, SkipKeepsTheMarkAndStopEndsAtOnce) {
  highlight(5);
  mark({3, 7, 9, 11});
  // From row 5 the walk goes to 7, which is skipped, and to 9, which stops it; rows 11 and 3 are
  // never reached. The row that stops keeps its mark, and the result is still 0.
  EXPECT_EQ(walk(step_by({{7, EditOutcome::skip}, {9, EditOutcome::stop}})), 0);
  EXPECT_EQ(visited, (Indexes{7, 9}));
  EXPECT_EQ(marked(), (Indexes{3, 7, 9, 11}));
  EXPECT_EQ(totals.marked_count, 4);
  EXPECT_EQ(totals.marked_bytes, 400.0);
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' ')) << "the path line is back after a stop";

  visited.clear();
  highlight(1);
  // Uses the four marks the first walk left. All lie below row 1, so they come in listing order;
  // 3, 9 and 11 end as done and lose their marks, leaving only 7.
  EXPECT_EQ(walk(step_by({{7, EditOutcome::skip}})), 0);
  EXPECT_EQ(visited, (Indexes{3, 7, 9, 11}));
  EXPECT_EQ(marked(), (Indexes{7}));
  EXPECT_EQ(totals.marked_count, 1);
}

TEST_F(WalkMarkedRows, NothingMarkedTakesTheHighlightedRowInTheCommandsForm) {
  struct Case {
    const char* what;
    int highlight;
    int mode;
    int result;
    Indexes visited;
  };
  const Case cases[] = {
      {"a file", 6, mark_files_only, 0, {6}},
      {"a directory, any row", 2, mark_any_row, 0, {2}},
      {"a directory, files only", 2, mark_files_only, -1, {}},
      {"a drive", 1, mark_any_row, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    visited.clear();
    highlight(c.highlight);
    const int beeps = sim.speaker.beeps;
    const RowWalk how{test_walk.title, test_walk.help_topic, c.mode, AutoMarkShows::status_panel};
    // The step skips because done would clear the mark the walk set, and nothing would be left to
    // show it was ever there.
    EXPECT_EQ(walk(step_by({{c.highlight, EditOutcome::skip}}), how), c.result);
    EXPECT_EQ(visited, c.visited);
    EXPECT_EQ(sim.speaker.beeps - beeps, c.result < 0 ? 1 : 0);
    EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
    // A row skipped keeps the mark the walk gave it.
    EXPECT_EQ(marked(), c.result < 0 ? Indexes{} : c.visited);
    // A mark left here would make the next case walk that row instead of falling back to its
    // highlight.
    for (const int i : c.visited) set_row_mark(listing_row(i), mark_clear, totals);
  }
}

TEST_F(WalkMarkedRows, TheMarkItSetsIsCountedInThePanelBeforeTheRowIsEdited) {
  highlight(4);
  std::string panel;
  EXPECT_EQ(walk([&](int, EntryLine&) {
              panel = sim.text(pos.status_row + 4, pos.status_col, 25);
              // The panel has to be read inside the step: once it returns done, the mark is
              // cleared and the count is 0 again.
              return EditOutcome::done;
            }),
            0);
  EXPECT_EQ(panel, "   1 Marked  100         ");
  EXPECT_EQ(sim.text(pos.status_row + 4, pos.status_col, 25), "   0 Marked  0           ");
}

}  // namespace
}  // namespace corvina::test
