// The walk over the marked rows in listing order, and what it leaves in the listing.
#include <map>
#include <string>
#include <vector>

#include "listing/list_window.h"
#include "listing/mark_walk.h"
#include "listing/marking.h"
#include "tests/listing/listing_fixture.h"
#include "tests/support/keys.h"

namespace corvina::test {
namespace {

using Outcomes = std::map<std::string, RowEnd>;
using NameList = std::vector<std::string>;

// Each test lays out a small listing, marks rows in it, walks the marks under one command's rules
// and then checks what is left: rows, marks, totals, highlight and screen. A test hands `run` a
// row step, usually from `step_by`, which writes every row it is given into `visited` and answers
// with a planned outcome. `run` makes the walk, then ends it with `end_mark_walk`, so the checks
// see the listing only after both. The view and the totals are shared by all walks of a test, so a
// second walk starts from what the first one left.
struct MarkWalk : ListingFixture {
  LayoutPos pos = template_pos();
  LayoutColors colors = template_colors();
  NameList visited;

  // The parent, drives A and C, a directory and files P to U of 100 to 600 bytes.
  MarkWalk() {
    // Rows are appended, so the order of these calls is the listing order: the parent is row 0,
    // the drives 1 and 2, DOCS 3, P 4 and U 9.
    add_parent();
    add_drive('A');
    add_drive('C');
    add_dir("DOCS");
    // The sizes differ so that a total tells which rows it was made from. `add_file` leaves the
    // totals alone, so the loop adds up `listing_bytes` itself: 2,100 for the six files.
    double size = 100;
    for (const char* name : {"P", "Q", "R", "S", "T", "U"}) {
      add_file(name, static_cast<std::uint64_t>(size));
      totals.listing_bytes += size;
      size += 100;
    }
  }

  // The search is by name and made afresh on each call, because a row's index changes when rows
  // above it leave. A name that is not found fails the test but does not end it; the index is then
  // 0, the first row.
  int index_of(const std::string& name) const {
    const NameList all = names();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i] == name) return static_cast<int>(i);
    ADD_FAILURE() << name << " is not in the listing";
    return 0;
  }
  // The marks are set through `set_row_mark`, so the marked count and bytes follow them as they do
  // in the program.
  void mark(const NameList& which) {
    for (const std::string& name : which) set_row_mark(listing_row(index_of(name)), mark_set, totals);
  }
  void highlight(const std::string& name) {
    view.highlight_index = static_cast<std::int16_t>(index_of(name));
    pos.bar_row = static_cast<std::int16_t>(pos.list_top + view.highlight_index);
  }
  // Whatever is not blank counts as marked here, so a failure flag left behind would be listed
  // too; `expect_no_flags_left` tells the two apart.
  NameList marked() const {
    NameList out;
    const NameList all = names();
    for (int i = 0; i < view.row_count; ++i)
      if (listing_row(i)[col_mark] != mark_clear) out.push_back(all[static_cast<std::size_t>(i)]);
    return out;
  }
  // Every mark column holds a blank or 251 once a walk has ended.
  void expect_no_flags_left() const {
    for (int i = 0; i < view.row_count; ++i) {
      const char m = listing_row(i)[col_mark];
      EXPECT_TRUE(m == mark_clear || m == mark_set) << "row " << i;
    }
  }

  // A row step that records the rows it is given and ends each as `plan` says
  // (done when the plan does not name it).
  WalkRowStep step_by(const Outcomes& plan) {
    // The plan is captured by value because the step is called after the caller's temporary map is
    // gone. The walk's type needs its `corvina::` prefix, since inside the fixture the plain name
    // means the fixture.
    return [this, plan](corvina::MarkWalk&, int index, EntryLine& row) {
      EXPECT_EQ(&row, &listing_row(index));
      EXPECT_EQ(row[col_mark], mark_set) << "the step gets marked rows only";
      // The name is taken before the outcome is returned, while the row is still in the listing
      // under this index.
      const std::string name = names()[static_cast<std::size_t>(index)];
      visited.push_back(name);
      const auto it = plan.find(name);
      return it == plan.end() ? RowEnd::done : it->second;
    };
  }

  // An empty start step is the default, so most tests walk without a question at the start. The
  // end value is handed on to `end_mark_walk`, which settles the listing after stopped, refused
  // and cancelled walks too.
  WalkEnd run(const WalkRules& rules, const WalkRowStep& step, const WalkStartStep& start = {}) {
    corvina::MarkWalk walk{view, pos, colors, totals, rules};
    const WalkEnd end = walk_marks_in_order(walk, start, step);
    processed = walk.processed;
    end_mark_walk(walk, end);
    return end;
  }
  int processed = 0;
};

// The outcome says how a row fared, the rules say what follows from it. A row that is done loses
// its mark under each of these rules, and under delete and move it also leaves the listing; a
// flagged row stays and is marked again at the end.
TEST_F(MarkWalk, EachCommandsRulesDecideWhatBecomesOfTheRowsDone) {
  struct Case {
    const char* what;
    WalkRules rules;
    Outcomes plan;
    WalkEnd end;
    NameList visited;
    NameList left;    // the files in the listing afterwards
    NameList marked;  // and those still marked
  };
  // In the move case Q is done and leaves, R stops the walk and T is never reached, so R and T
  // keep their marks: 200 bytes marked and 500 listed. With `done_then_stop` in the view case R
  // counts as done and loses its mark, and only T keeps one.
  const Case cases[] = {
      {"delete goes through", delete_walk, {{"R", RowEnd::flagged}}, WalkEnd::finished,
       {"Q", "R", "T"}, {"P", "R", "S", "U"}, {"R"}},
      {"copy goes through", copy_walk, {{"R", RowEnd::flagged}}, WalkEnd::finished,
       {"Q", "R", "T"}, {"P", "Q", "R", "S", "T", "U"}, {"R"}},
      {"move stops at a row", move_walk, {{"R", RowEnd::stop}}, WalkEnd::stopped,
       {"Q", "R"}, {"P", "R", "S", "T", "U"}, {"R", "T"}},
      {"a skipped row before the stop", delete_walk, {{"Q", RowEnd::flagged}, {"R", RowEnd::stop}},
       WalkEnd::stopped, {"Q", "R"}, {"P", "Q", "R", "S", "T", "U"}, {"Q", "R", "T"}},
      {"view stops after a row", view_walk, {{"R", RowEnd::done_then_stop}}, WalkEnd::stopped,
       {"Q", "R"}, {"P", "Q", "R", "S", "T", "U"}, {"T"}},
      {"print flags a row", print_walk, {{"Q", RowEnd::flagged}}, WalkEnd::finished,
       {"Q", "R", "T"}, {"P", "Q", "R", "S", "T", "U"}, {"Q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same six files of 100 bytes each time, after the parent, drives and DOCS.
    view.row_count = 4;
    // The constructor's 2,100 bytes and the last case's marks go before the files are added again.
    totals = {};
    for (const char* name : {"P", "Q", "R", "S", "T", "U"}) add_file(name, 100);
    totals.listing_bytes = 600;
    visited.clear();
    mark({"Q", "R", "T"});

    EXPECT_EQ(run(c.rules, step_by(c.plan)), c.end);
    EXPECT_EQ(visited, c.visited);
    // A row counts as processed once the step has had it, even when it was flagged or stopped the
    // walk.
    EXPECT_EQ(processed, static_cast<int>(c.visited.size()));
    NameList files = names();
    // The parent, the two drives and DOCS are cut off, so only the files are compared.
    files.erase(files.begin(), files.begin() + 4);
    EXPECT_EQ(files, c.left);
    EXPECT_EQ(marked(), c.marked);
    expect_no_flags_left();
    EXPECT_EQ(totals.marked_count, static_cast<int>(c.marked.size()));
    EXPECT_EQ(totals.marked_bytes, 100.0 * static_cast<double>(c.marked.size()));
    EXPECT_EQ(totals.listing_bytes, 100.0 * static_cast<double>(c.left.size()));
  }
}

// Rows that leave take their facts with them: the rows below keep their own sizes.
TEST_F(MarkWalk, RowsThatLeaveTakeTheirSizesWithThem) {
  // Q and S hold 200 and 400 bytes, so 1,500 of the 2,100 must remain.
  mark({"Q", "S"});
  EXPECT_EQ(run(delete_walk, step_by({})), WalkEnd::finished);
  EXPECT_EQ(marked(), NameList{});
  for (const auto& [name, size] : {std::pair{"P", 100.0}, {"R", 300.0}, {"T", 500.0}, {"U", 600.0}}) {
    EXPECT_EQ(entry_size(listing_row(index_of(name))), size) << name;
  }
  EXPECT_EQ(totals.listing_bytes, 1500.0);
  // U has moved from row 9 to row 7, where S was. Marking it must add its own 600 bytes, not the
  // 400 of the row that was there before.
  mark({"U"});
  EXPECT_EQ(totals.marked_bytes, 600.0);
}

// Esc is looked for between rows: the row in hand is finished first, and with delete it has
// already left the listing when the walk stops.
TEST_F(MarkWalk, EscBetweenRowsStopsTheCommandsThatAskForIt) {
  mark({"P", "R", "T"});
  // Esc pressed while the row `at` is being worked on.
  auto press_esc_at = [this](std::string at) {
    return [this, at](corvina::MarkWalk& walk, int index, EntryLine& row) {
      // The inner step must run first, since it puts the current row's name at the end of
      // `visited`, which the next line compares.
      const RowEnd end = step_by({})(walk, index, row);
      if (visited.back() == at) sim.keys.push(key::esc, 0, true);
      return end;
    };
  };
  EXPECT_EQ(run(delete_walk, press_esc_at("P")), WalkEnd::stopped);
  EXPECT_EQ(visited, (NameList{"P"}));
  EXPECT_EQ(marked(), (NameList{"R", "T"}));
  EXPECT_EQ(index_of("Q"), 4) << "P has left the listing";

  // The viewer and the printer read the keys themselves: the walk leaves them.
  visited.clear();
  EXPECT_EQ(run(view_walk, press_esc_at("R")), WalkEnd::finished);
  EXPECT_EQ(visited, (NameList{"R", "T"}));
  EXPECT_TRUE(sim.machine.keyboard.key_waiting());
}

// Copy looks at the keyboard between rows, but only Esc ends it; a key left waiting would
// otherwise reach whatever reads the keyboard next.
TEST_F(MarkWalk, AnyOtherWaitingKeyIsDroppedAndTheWalkGoesOn) {
  mark({"P", "Q"});
  sim.keys.push(key::letter('x'), 0, true);
  EXPECT_EQ(run(copy_walk, step_by({})), WalkEnd::finished);
  EXPECT_EQ(visited, (NameList{"P", "Q"}));
  EXPECT_FALSE(sim.machine.keyboard.key_waiting());
}

// The highlighted row is marked for the user and the walk then treats it like a row marked by
// hand. The listing goes from ten rows to nine.
TEST_F(MarkWalk, NothingMarkedTakesTheHighlightedRowAndWalksAgain) {
  highlight("S");
  EXPECT_EQ(run(delete_walk, step_by({})), WalkEnd::finished);
  EXPECT_EQ(visited, (NameList{"S"}));
  EXPECT_EQ(processed, 1);
  EXPECT_EQ(names().size(), 9u) << "S was deleted";
  EXPECT_EQ(totals.marked_count, 0);
  EXPECT_EQ(sim.speaker.beeps, 0);
}

TEST_F(MarkWalk, NothingMarkedOnARowMarkOneRefusesEndsWithABeepAndNoChange) {
  struct Case {
    const char* row;
    WalkRules rules;
    WalkEnd end;
  };
  // The accepted case has to come last: its row is flagged and stays marked, so after it the
  // listing no longer has nothing marked.
  const Case cases[] = {
      {"..", delete_walk, WalkEnd::refused},   {"C", copy_walk, WalkEnd::refused},
      {"DOCS", copy_walk, WalkEnd::refused},    {"DOCS", view_walk, WalkEnd::refused},
      {"DOCS", delete_walk, WalkEnd::finished},  // delete removes directories too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    visited.clear();
    view.highlight_index = static_cast<std::int16_t>(index_of(c.row));
    // The beep counter runs on through the cases, so each case compares it with its value before
    // the walk.
    const int beeps = sim.speaker.beeps;
    EXPECT_EQ(run(c.rules, step_by({{"DOCS", RowEnd::flagged}})), c.end);
    EXPECT_EQ(sim.speaker.beeps - beeps, c.end == WalkEnd::refused ? 1 : 0);
    EXPECT_EQ(visited.empty(), c.end == WalkEnd::refused);
  }
  EXPECT_EQ(marked(), (NameList{"DOCS"})) << "the directory that could not be removed";
}

// Delete obeys Esc, so a walk that tested the keyboard before the start step would stop here with
// `starts` empty. Two rows are marked, yet the question is asked once.
TEST_F(MarkWalk, TheStartStepComesOnceAtTheFirstMarkedRowBeforeTheEscTest) {
  mark({"Q", "S"});
  // The index is taken before the walk, because Q is gone from the listing afterwards.
  const int first_marked = index_of("Q");
  std::vector<int> starts;
  // A key typed before the start step's question is its answer, not a stop.
  sim.keys.push(key::esc, 0, true);
  auto confirm = [&](corvina::MarkWalk&, int index) {
    starts.push_back(index);
    sim.machine.keyboard.discard_waiting();
    return WalkStart::go;
  };
  EXPECT_EQ(run(delete_walk, step_by({}), confirm), WalkEnd::finished);
  EXPECT_EQ(starts, (std::vector<int>{first_marked}));
  EXPECT_EQ(visited, (NameList{"Q", "S"}));
}

TEST_F(MarkWalk, CancelLeavesTheListingAndStopAtTheStartDoesNothing) {
  for (const WalkStart start : {WalkStart::cancel, WalkStart::stop}) {
    // On the second pass both rows are still marked from the first; marking them again changes no
    // total, so the count stays 2.
    mark({"Q", "S"});
    const NameList before = names();
    const WalkEnd end = run(delete_walk, step_by({}), [&](corvina::MarkWalk&, int) { return start; });
    EXPECT_EQ(end, start == WalkStart::cancel ? WalkEnd::cancelled : WalkEnd::stopped);
    EXPECT_TRUE(visited.empty());
    EXPECT_EQ(names(), before);
    EXPECT_EQ(marked(), (NameList{"Q", "S"}));
    EXPECT_EQ(totals.marked_count, 2);
  }
}

// T is highlighted, and S and R above it are going too, so the highlight passes over both and ends
// on Q at index 5, with the bar on row 13.
TEST_F(MarkWalk, TheHighlightEndsOnTheNearestUnmarkedRowAboveForCommandsThatRemove) {
  mark({"R", "S", "T"});
  highlight("T");
  run(delete_walk, step_by({}));
  EXPECT_EQ(view.highlight_index, index_of("Q"));
  EXPECT_EQ(pos.bar_row, pos.list_top + index_of("Q"));

  // Copy keeps it on the highlighted row.
  mark({"P", "U"});
  highlight("U");
  run(copy_walk, step_by({}));
  EXPECT_EQ(view.highlight_index, index_of("U"));
}

// T itself is not marked. Three rows above it leave, so its index falls from 8 to 5 and the bar
// must move up with it.
TEST_F(MarkWalk, TheNewHighlightFollowsItsRowWhenRowsAboveLeave) {
  mark({"P", "Q", "R"});
  highlight("T");
  run(move_walk, step_by({}));
  EXPECT_EQ(names()[static_cast<std::size_t>(view.highlight_index)], "T");
  EXPECT_EQ(pos.bar_row, pos.list_top + view.highlight_index);
}

// The step asks for the hold itself, while the index it was given is still right. R then leaves,
// so S moves from row 7 to row 6 and the highlight has to follow it there.
TEST_F(MarkWalk, AFailedRowUnderTheHighlightKeepsIt) {
  mark({"R", "S"});
  highlight("S");
  auto fail_and_hold = [this](corvina::MarkWalk& walk, int index, EntryLine& row) {
    const RowEnd end = step_by({{"S", RowEnd::flagged}})(walk, index, row);
    if (end == RowEnd::flagged) hold_highlight_on(walk, index);
    return end;
  };
  run(delete_walk, fail_and_hold);
  EXPECT_EQ(names()[static_cast<std::size_t>(view.highlight_index)], "S");
  EXPECT_EQ(marked(), (NameList{"S"}));
}

// Neither the test nor `run` draws anything itself, so the text found on the screen comes from the
// walk and its end. Q was flagged and keeps its mark, hence one marked row of 200 bytes in the
// panel and the mark sign on Q's line alone.
TEST_F(MarkWalk, TheEndRedrawsTheWindowPathLineAndPanel) {
  std::snprintf(view.search_path, sizeof view.search_path, "C:\\WORK\\*.*");
  mark({"P", "Q"});
  run(copy_walk, step_by({{"Q", RowEnd::flagged}}));
  EXPECT_EQ(sim.text(pos.path_row, pos.list_left, 13), " C:\\WORK\\*.* ");
  EXPECT_EQ(sim.text(pos.status_row + 4, pos.status_col, 25), "   1 Marked  200         ");
  EXPECT_EQ(sim.ch(pos.list_top + index_of("P"), pos.list_left), ' ');
  EXPECT_EQ(sim.ch(pos.list_top + index_of("Q"), pos.list_left), 251);
}

}  // namespace
}  // namespace corvina::test
