// Ctrl+V and Ctrl+P over the marked files: which files are viewed or printed, which
// lose their marks, what stops the run, and the screen the browser shows afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/work_block.h"
#include "errors/critical.h"
#include "listing/list_window.h"
#include "listing/marking.h"
#include "platform/bios/key_table.h"
#include "tests/browser/browser_fixture.h"
#include "ui/primitives.h"

namespace corvina::test {
namespace {

using platform::key_code;

constexpr std::uint16_t ctrl_v = key_code("Ctrl+V");
constexpr std::uint16_t ctrl_p = key_code("Ctrl+P");
constexpr std::uint8_t ctrl_held = 0x04;

// The browser started in a folder of SUB, ONE (100 bytes), THREE (300) and TWO
// (200), sorted by name: rows A, C, SUB, ONE, THREE, TWO. Keys go through the main
// loop one at a time, with the browser's state at hand between them.
class ViewPrintRun : public BrowserFixture {
 protected:
  static constexpr int sub = 2, one = 3, three = 4, two = 5;

  ViewPrintRun() {
    sim.write_file("sub/inner.txt", "inner\n");
    sim.write_file("one", "ONE: " + std::string(95, '1'));
    sim.write_file("two", "TWO: " + std::string(195, '2'));
    sim.write_file("three", "THREE: " + std::string(293, '3'));
    install_critical_handler();
    put_template_on_screen();
    started_ = block_.allocated() && start_browser(state) == CommandEnd::next_key;
    sim.keys.push(key::f9);
    next_key();
  }
  ~ViewPrintRun() override { restore_critical_handler(); }

  void SetUp() override { ASSERT_TRUE(started_); }

  // One key of the main loop, read from the keyboard as the loop reads it.
  void next_key() {
    take_critical_error();
    place_cursor(0, 0);
    ASSERT_EQ(handle_key(state, sim.machine.keyboard.read_key()), CommandEnd::next_key);
    redraw_highlight(state);
  }
  void mark(std::initializer_list<int> rows) {
    for (const int row : rows) set_row_mark(listing_row(row), mark_set, state.totals);
    draw_status_panel(state.colors, state.pos, state.totals, state.view);
    refill_window(state.view, state.pos, state.colors.list_color);
  }
  void highlight(int row) {
    state.view.highlight_index = static_cast<std::int16_t>(row);
    state.pos.bar_row = static_cast<std::int16_t>(list_top + row);
    state.view.remembered_row = listing_row(row);
    refill_window(state.view, state.pos, state.colors.list_color);
    redraw_highlight(state);
  }
  bool marked(int row) const { return listing_row(row)[0] == static_cast<char>(251); }
  // What the screen showed at the key wait that comes next in the script.
  void look() {
    sim.keys.push_action([this] { seen.push_back(sim.screen()); });
  }
  std::vector<std::uint8_t> screen() const { return screen_snapshot(sim.machine.video); }
  // The cells in which two screens differ, as row * 100 + column (1-based).
  static std::vector<int> differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::vector<int> cells;
    for (std::size_t i = 0; i + 1 < a.size() && i < 4000; i += 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) cells.push_back(static_cast<int>((i / 160 + 1) * 100 + i % 160 / 2 + 1));
    }
    return cells;
  }
  // The screen is as it was but for the marks of `rows` and the marked line of the
  // status panel.
  void expect_as_before_but_marks(const std::vector<std::uint8_t>& before, std::initializer_list<int> rows) const {
    for (const int cell : differences(before, screen())) {
      const int row = cell / 100;
      const int column = cell % 100;
      const bool mark = column == list_left && std::find(rows.begin(), rows.end(), row - list_top) != rows.end();
      const bool panel = row == status_row + 4 && column >= status_col && column < status_col + 25;
      EXPECT_TRUE(mark || panel) << "row " << row << ", column " << column << " changed\n" << sim.screen();
    }
    for (const int row : rows) EXPECT_EQ(sim.ch(list_top + row, list_left), ' ') << "row " << row;
  }
  static std::string quoted_name(const std::string& name) { return "\"" + std::string(12 - name.size(), ' ') + name + "\""; }

  BrowserState state;
  std::vector<std::string> seen;

 private:
  WorkBlock block_;
  bool started_ = false;
};

TEST_F(ViewPrintRun, CtrlVWithNothingMarkedViewsTheHighlightedFileAndPutsTheScreenBack) {
  highlight(two);
  const std::vector<std::uint8_t> before = screen();
  sim.keys.push(ctrl_v);
  look();
  sim.keys.push(key::esc);
  next_key();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].substr(0, 10), "TWO: 22222");
  EXPECT_NE(seen[0].find(quoted_name("TWO.")), std::string::npos) << seen[0];
  EXPECT_FALSE(marked(two));
  EXPECT_EQ(state.totals.marked_count, 0);
  EXPECT_EQ(state.totals.marked_bytes, 0);
  EXPECT_EQ(differences(before, screen()), std::vector<int>{});
}

TEST_F(ViewPrintRun, CtrlVOnADirectoryOnlyBeeps) {
  highlight(sub);
  const std::vector<std::uint8_t> before = screen();
  sim.keys.push(ctrl_v);
  next_key();
  EXPECT_EQ(sim.speaker.beeps, 1);
  EXPECT_FALSE(marked(sub));
  EXPECT_EQ(differences(before, screen()), std::vector<int>{});
}

TEST_F(ViewPrintRun, CtrlEscOnTheSecondOfThreeStopsWithTheFirstTwoUnmarked) {
  mark({one, three, two});
  highlight(one);
  const std::vector<std::uint8_t> before = screen();
  sim.keys.push(ctrl_v);
  look();
  sim.keys.push(key::esc);
  look();
  sim.keys.push(key::esc, ctrl_held);
  next_key();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].substr(0, 10), "ONE: 11111");
  EXPECT_EQ(seen[1].substr(0, 10), "THREE: 333");
  EXPECT_FALSE(marked(one));
  EXPECT_FALSE(marked(three));
  EXPECT_TRUE(marked(two));
  EXPECT_EQ(state.totals.marked_count, 1);
  EXPECT_EQ(state.totals.marked_bytes, 200);
  expect_as_before_but_marks(before, {one, three});
  EXPECT_EQ(status_line(4), "   1 Marked  200         ");
  EXPECT_EQ(bar_row(), list_top + one);
}

TEST_F(ViewPrintRun, AFileTheViewerCannotShowOffersRetryAbortAndContinue) {
  mark({one, three, two});
  highlight(two);
  const std::vector<std::uint8_t> before = screen();
  std::filesystem::rename(sim.drive_dir('C') / "one", sim.drive_dir('C') / "gone");
  // ONE cannot be opened: Retry once it is back, then Continue with THREE when it
  // has gone too; TWO is viewed.
  sim.keys.push(ctrl_v);
  sim.keys.push_action([this] {
    seen.push_back(sim.screen());
    std::filesystem::rename(sim.drive_dir('C') / "gone", sim.drive_dir('C') / "one");
    std::filesystem::rename(sim.drive_dir('C') / "three", sim.drive_dir('C') / "away");
  });
  sim.keys.push_text("r");
  look();
  sim.keys.push(key::esc);
  look();
  sim.keys.push_text("c");
  look();
  sim.keys.push(key::esc);
  next_key();
  ASSERT_EQ(seen.size(), 4u);
  // The dialog stands over the browser's screen, not over the viewer's.
  EXPECT_NE(seen[0].find("File not found"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("(R)etry  (A)bort  (C)ontinue"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("C:\\*.*"), std::string::npos) << seen[0];
  EXPECT_EQ(seen[1].substr(0, 10), "ONE: 11111");
  EXPECT_NE(seen[2].find("File not found"), std::string::npos) << seen[2];
  EXPECT_EQ(seen[3].substr(0, 10), "TWO: 22222");
  EXPECT_FALSE(marked(one));
  EXPECT_TRUE(marked(three)) << "a file skipped with Continue stays marked";
  EXPECT_FALSE(marked(two));
  EXPECT_EQ(state.totals.marked_count, 1);
  // Saved again after each dialog: the screen comes back whole.
  expect_as_before_but_marks(before, {one, two});
  EXPECT_EQ(status_line(4), "   1 Marked  300         ");
}

TEST_F(ViewPrintRun, AbortAtTheViewerDialogStopsWithTheFileAndTheRestMarkedAndTheScreenWhole) {
  mark({one, three, two});
  highlight(two);
  const std::vector<std::uint8_t> before = screen();
  std::filesystem::remove(sim.drive_dir('C') / "three");
  sim.keys.push(ctrl_v);
  sim.keys.push(key::esc);
  look();
  sim.keys.push_text("a");
  next_key();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("File not found"), std::string::npos) << seen[0];
  EXPECT_FALSE(marked(one));
  EXPECT_TRUE(marked(three));
  EXPECT_TRUE(marked(two));
  EXPECT_EQ(state.totals.marked_count, 2);
  EXPECT_EQ(state.totals.marked_bytes, 500);
  // The box saved what lay beneath it while the run kept the whole screen: neither
  // may come back in the other's place.
  expect_as_before_but_marks(before, {one});
  EXPECT_EQ(status_line(4), "   2 Marked  500         ");
}

TEST_F(ViewPrintRun, CtrlPPrintsEachMarkedFileAsAJobAndADirectoryBeepsAndStaysMarked) {
  mark({sub, one, two});
  std::string while_printing;
  sim.printer.on_write = [&](std::string_view bytes) {
    if (bytes.find("ONE: ") != std::string_view::npos) while_printing = path_line();
  };
  sim.keys.push(ctrl_p);
  next_key();
  EXPECT_EQ(sim.speaker.beeps, 1);
  EXPECT_TRUE(marked(sub));
  EXPECT_FALSE(marked(one));
  EXPECT_FALSE(marked(two));
  EXPECT_EQ(state.totals.marked_count, 1);
  EXPECT_EQ(state.totals.marked_bytes, 0);
  EXPECT_EQ(sim.printer.jobs, 2) << "a job a file";
  const std::string& out = sim.printer.output;
  EXPECT_EQ(out.find("File: ONE."), 0u) << out;
  EXPECT_NE(out.find("\fFile: TWO."), std::string::npos) << out;
  EXPECT_EQ(out.back(), '\f');
  EXPECT_EQ(while_printing, " Printing: " + std::string(8, ' ') + "ONE.   Esc to abort" + std::string(8, ' '));
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
}

TEST_F(ViewPrintRun, AbortAtTheFirstPrinterCheckStopsTheRunContinueSkipsTheFile) {
  mark({one, three, two});
  sim.printer.status_byte = 0x08 | 0x10;
  sim.keys.push(ctrl_p);
  sim.keys.push_text("c");  // ONE skipped
  sim.keys.push_action([this] { sim.printer.status_byte = 0x90; });
  sim.keys.push_text("r");  // THREE printed once the printer is on, and TWO after it
  next_key();
  EXPECT_TRUE(marked(one));
  EXPECT_FALSE(marked(three));
  EXPECT_FALSE(marked(two));
  EXPECT_EQ(sim.printer.output.find("File: THREE."), 0u);

  sim.printer.output.clear();
  mark({three, two});
  sim.printer.status_byte = 0x08 | 0x10;
  sim.keys.push(ctrl_p);
  sim.keys.push_text("a");
  next_key();
  EXPECT_TRUE(marked(one));
  EXPECT_TRUE(marked(three));
  EXPECT_TRUE(marked(two));
  EXPECT_EQ(sim.printer.output, "");
  EXPECT_EQ(state.totals.marked_count, 3);
}

// A file whose job the printer did not take stays marked: the print command ended
// badly (`|false`), the printer is not ready, Continue goes on, Abort stops; the
// screen afterwards is the browser's as before but for the marks.
TEST_F(ViewPrintRun, AFileThePrinterDidNotTakeStaysMarked) {
  mark({one, three, two});
  highlight(one);
  const std::vector<std::uint8_t> before = screen();
  sim.printer.job_succeeds = false;
  sim.keys.push(ctrl_p);
  sim.keys.push_action([this] {
    seen.push_back(sim.screen());
    sim.printer.job_succeeds = true;
  });
  sim.keys.push_text("c");  // ONE skipped
  next_key();  // THREE and TWO printed
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("Printer not ready"), std::string::npos) << seen[0];
  EXPECT_TRUE(marked(one));
  EXPECT_FALSE(marked(three));
  EXPECT_FALSE(marked(two));
  expect_as_before_but_marks(before, {three, two});

  sim.printer.job_succeeds = false;
  sim.keys.push(ctrl_p);
  sim.keys.push_text("a");
  next_key();
  EXPECT_TRUE(marked(one));
  EXPECT_EQ(state.totals.marked_count, 1);
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
}

// Esc while the printer takes nothing ends that file as Esc at a page end does, and
// the run goes on with the next.
TEST_F(ViewPrintRun, EscWhileThePrinterTakesNothingEndsTheFile) {
  mark({one, two});
  sim.printer.stalled = true;
  std::string shown;
  sim.keys.on_show = [&] {
    if (path_line().find("Printing: ") == std::string::npos || !shown.empty()) return;
    shown = path_line();
    sim.keys.push(key::esc, 0, true);
  };
  sim.printer.on_write = [&](std::string_view bytes) {
    if (bytes.starts_with("File: TWO.")) sim.printer.stalled = false;
  };
  const std::uint64_t start = sim.clock.ms;
  sim.keys.push(ctrl_p);
  next_key();
  EXPECT_LT(sim.clock.ms - start, 1000u);
  EXPECT_EQ(shown, " Printing: " + std::string(8, ' ') + "ONE.   Esc to abort" + std::string(8, ' '));
  EXPECT_EQ(sim.printer.abandoned, 1);
  EXPECT_EQ(sim.printer.output.find("File: TWO."), 0u) << sim.printer.output;
  EXPECT_FALSE(marked(one));
  EXPECT_FALSE(marked(two));
}

TEST_F(ViewPrintRun, CtrlPWithNothingMarkedPrintsTheHighlightedFile) {
  highlight(three);
  sim.keys.push(ctrl_p);
  next_key();
  EXPECT_EQ(sim.printer.output.find("File: THREE."), 0u);
  EXPECT_FALSE(marked(three));
  EXPECT_EQ(state.totals.marked_count, 0);
  EXPECT_EQ(status_line(4), "   0 Marked  0           ");
}

}  // namespace
}  // namespace corvina::test
