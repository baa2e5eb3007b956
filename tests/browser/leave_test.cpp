// Leaving the browser: Esc with its confirmation, Ctrl+E, and putting back the start
// drive, directory and verify state.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "browser/work_block.h"
#include "errors/critical.h"
#include "tests/browser/browser_fixture.h"

namespace corvina::test {
namespace {

struct LeaveTest : BrowserFixture {
  LeaveTest() {
    // The screens compared hold the disk figures: the host disk's change whenever
    // anything else on the machine writes.
    sim.fs.fix_disk_figures({.block_size = 4096, .blocks = 262'144, .free = 131'072});
    sim.write_file("sub/inner.txt", "abc");
    sim.write_file("notes.txt", "x");
  }
  std::vector<std::uint8_t> screen_cells() const {
    const auto page = sim.machine.video.page(0);
    return {page.begin(), page.begin() + 4000};
  }
  std::filesystem::path host_cwd() const { return sim.machine.dos.host_current_directory(); }
};

TEST_F(LeaveTest, EscThenNoKeepsTheListingAndRestoresTheScreenUnderTheBox) {
  browse_until_waiting();
  const std::vector<std::uint8_t> before = screen_cells();

  type({key::esc});
  browse_until_waiting();
  EXPECT_NE(sim.screen().find("*** Confirm Exit ***"), std::string::npos) << sim.screen();

  type({key::esc, key::letter('n')});
  browse_until_waiting();
  EXPECT_EQ(screen_cells(), before) << sim.screen();
}

TEST_F(LeaveTest, EscThenYesEndsWithZeroInTheStartDirectory) {
  sim.machine.dos.set_verify(false);
  // Into SUB (rows A, C, SUB sorted first), then quit.
  type({key::f9, key::down, key::down, key::ctrl_g, key::esc, key::letter('y')});
  EXPECT_EQ(browse(), 0);
  EXPECT_EQ(host_cwd(), sim.drive_dir('C'));
  EXPECT_EQ(program().listing_buffer, nullptr);
  EXPECT_FALSE(sim.machine.dos.verify()) << "the verify state found at the start";
}

TEST_F(LeaveTest, StartDirectoryThatCannotBePutBackEndsWithMinusOneAfterAbort) {
  install_critical_handler();
  WorkBlock block;
  ASSERT_TRUE(block.allocated());
  BrowserState state;
  put_template_on_screen();
  ASSERT_EQ(start_browser(state), CommandEnd::next_key);
  sim.fs.fail_paths(sim.drive_dir('C').string(), ENXIO);
  type({key::letter('r'), key::letter('a')});
  EXPECT_EQ(finish_browser(state, block), -1);
  EXPECT_EQ(sim.speaker.beeps, 2);
  EXPECT_EQ(program().listing_buffer, nullptr);
}

TEST_F(LeaveTest, StartDirectoryRemovedMeanwhileIsNotReportedAsPutBack) {
  sim.machine.dos.change_directory("\\SUB");
  install_critical_handler();
  WorkBlock block;
  BrowserState state;
  put_template_on_screen();
  ASSERT_EQ(start_browser(state), CommandEnd::next_key);
  ASSERT_EQ(program().start_dir, "\\SUB");
  // Up to the root by the parent row, and the start directory goes away.
  ASSERT_EQ(handle_key(state, key::ctrl_g), CommandEnd::next_key);
  std::filesystem::remove_all(sim.drive_dir('C') / "sub");
  state.result = 0;
  type({key::letter('a')});
  EXPECT_EQ(finish_browser(state, block), -1);
  EXPECT_EQ(sim.speaker.beeps, 1);
}

TEST_F(LeaveTest, CtrlEReturnsNinetyNineWithTheCommandBoxLeftOnTheScreen) {
  type({key::f9, key::down, key::down, key::ctrl_g, key::f2, key::f2, key::ctrl_e});
  EXPECT_EQ(browse(), 99);
  // The box below the path line, its prompt, and the blank command field.
  EXPECT_EQ(sim.ch(9, 4), 201);
  EXPECT_EQ(sim.ch(13, 41), 188);
  EXPECT_EQ(sim.text(11, 7, 20), "Enter DOS Command - ");
  EXPECT_EQ(sim.ch(11, 27), 17);
  EXPECT_EQ(sim.ch(11, 28), 196);
  EXPECT_EQ(sim.ch(11, 29), 217);
  EXPECT_EQ(sim.text(11, 30, 9), " to Abort");
  EXPECT_EQ(sim.text(path_row, 3, 40), std::string(40, ' '));
  EXPECT_EQ(sim.attr(path_row, 3), path_color);
  // The listing stays visible around the box.
  EXPECT_EQ(name_on(list_top), "..");
  // The command runs where the browser was; verify stays as the user set it.
  EXPECT_EQ(host_cwd(), sim.drive_dir('C') / "sub");
  EXPECT_EQ(program().verify_pref, 0);
  EXPECT_FALSE(sim.machine.dos.verify());
  EXPECT_EQ(program().listing_buffer, nullptr);
}

TEST_F(LeaveTest, NextBrowserAfterCtrlETakesItsDirectoryAsTheStartDirectory) {
  type({key::f9, key::down, key::down, key::ctrl_g, key::ctrl_e});
  ASSERT_EQ(browse(), 99);
  type({key::esc, key::letter('y')});
  EXPECT_EQ(browse(), 0);
  EXPECT_EQ(program().start_dir, "\\SUB");
  EXPECT_EQ(host_cwd(), sim.drive_dir('C') / "sub");
}

TEST_F(LeaveTest, VerifyStaysAsPreferredAfterCtrlEAndTheNextBrowserSavesThatState) {
  sim.machine.dos.set_verify(false);
  ASSERT_EQ(program().verify_pref, 1);
  type({key::ctrl_e});
  ASSERT_EQ(browse(), 99);
  EXPECT_TRUE(sim.machine.dos.verify());

  type({key::esc, key::letter('y')});
  EXPECT_EQ(browse(), 0);
  EXPECT_EQ(program().saved_verify, 1);
  EXPECT_TRUE(sim.machine.dos.verify());
}

}  // namespace
}  // namespace corvina::test
