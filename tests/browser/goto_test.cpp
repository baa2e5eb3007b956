// Ctrl+G: into a directory, to the parent, to another drive, and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/browser/browser_fixture.h"

namespace corvina::test {
namespace {

// Sorted by name: A, C, SUB (a directory), then NOTES.TXT.
struct GotoTest : BrowserFixture {
  // DriveGotoTest passes its own drives through this constructor and gets the same directory and
  // files. The tests count rows from the top of the name order that the queued F9 gives.
  explicit GotoTest(platform::sim::SimOptions options = {}) : BrowserFixture(std::move(options)) {
    sim.write_file("sub/inner.txt", "abc");
    sim.write_file("notes.txt", "x");
    type({key::f9});
  }
  static constexpr int sub_row = list_top + 2;
  // The host directory that stands for the DOS current directory. The tests compare it with the
  // drive's folder to show that a change, or a refused change, holds below the screen too.
  std::string host_cwd() const { return sim.machine.dos.host_current_directory(); }
};

// The new listing has the parent, A and C first, so INNER.TXT is on the fourth row, and the bar
// goes back to the top.
TEST_F(GotoTest, IntoADirectoryShowsItWithItsParentRowFirst) {
  type({key::down, key::down, key::ctrl_g});
  browse_until_waiting();
  EXPECT_EQ(path_line().substr(0, 12), " C:\\SUB\\*.* ");
  EXPECT_EQ(window_line(list_top).substr(0, 23), "  ..           <PARENT>");
  EXPECT_EQ(name_on(list_top + 3), "INNER    TXT");
  EXPECT_EQ(bar_row(), list_top);
  EXPECT_EQ(status_line(3).substr(0, 13), "   1 Files   ");
  EXPECT_EQ(std::filesystem::path(host_cwd()), sim.drive_dir('C') / "sub");
}

// The second Ctrl+G needs no movement, since the bar is on the parent row after entering SUB. The
// root has no such row, so drive A comes first again.
TEST_F(GotoTest, ToTheParentOfAFirstLevelDirectoryShowsTheRootWithoutParentRow) {
  type({key::down, key::down, key::ctrl_g, key::ctrl_g});
  browse_until_waiting();
  EXPECT_EQ(path_line().substr(0, 8), " C:\\*.* ");
  EXPECT_EQ(window_line(list_top).substr(0, 15), "  A     <DRIVE>");
  EXPECT_EQ(name_on(sub_row), "SUB");
  EXPECT_EQ(std::filesystem::path(host_cwd()), sim.drive_dir('C'));
}

TEST_F(GotoTest, OnAFileRowOnlyBeeps) {
  type({key::down, key::down, key::down, key::ctrl_g});
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 1);
  EXPECT_EQ(path_line().substr(0, 8), " C:\\*.* ");
  EXPECT_EQ(bar_name(), "NOTES    TXT");
}

// Runs twice: the first run has no key for the dialog and ends with it on screen, where it can be
// read. The second answers Abort and checks that the listing, the bar and the host directory are
// as before.
TEST_F(GotoTest, DirectoryThatCannotBeEnteredShowsTheDialogAndAbortKeepsTheListing) {
  sim.fs.fail_paths((sim.drive_dir('C') / "sub").string(), EACCES);
  type({key::down, key::down, key::ctrl_g});
  browse_until_waiting();
  EXPECT_NE(sim.screen().find("Disk Error"), std::string::npos) << sim.screen();

  type({key::f9, key::down, key::down, key::ctrl_g, key::letter('a')});
  browse_until_waiting();
  EXPECT_EQ(path_line().substr(0, 8), " C:\\*.* ");
  EXPECT_EQ(bar_row(), sub_row);
  EXPECT_EQ(bar_name(), "SUB");
  EXPECT_EQ(sim.screen().find("Disk Error"), std::string::npos) << sim.screen();
  EXPECT_EQ(std::filesystem::path(host_cwd()), sim.drive_dir('C'));
}

// The failure set up here lasts, so the retry meets it again and the a answers the second dialog.
TEST_F(GotoTest, RetryTriesTheChangeAgain) {
  sim.fs.fail_paths((sim.drive_dir('C') / "sub").string(), EACCES);
  type({key::down, key::down, key::ctrl_g, key::letter('r'), key::letter('a')});
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 2);  // the dialog came up twice
  EXPECT_EQ(bar_name(), "SUB");
}

TEST_F(GotoTest, UnmappedDriveLetterIsRefusedAndTheListingStays) {
  // Drive A is listed (drives below the current one count as present) but unmapped.
  type({key::ctrl_g});
  browse_until_waiting();
  EXPECT_NE(sim.screen().find("Invalid disk drive"), std::string::npos) << sim.screen();

  type({key::f9, key::ctrl_g, key::letter('a')});
  browse_until_waiting();
  EXPECT_EQ(path_line().substr(0, 8), " C:\\*.* ");
  EXPECT_EQ(name_on(sub_row), "SUB");
  // Drives are numbered from 0 for A, so 2 is drive C.
  EXPECT_EQ(sim.machine.dos.current_drive(), 2);
}

// Nested directories of eight letters: the deepest path DOS can name is 63 characters.
struct DeepGotoTest : BrowserFixture {
  // Seven names of eight letters with six backslashes between them make 62 characters, which still
  // fits. Entering HHHHHHHH would add nine and make 71.
  DeepGotoTest() : BrowserFixture(starting_in("aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg")) {
    // The file is there for its folder: it puts HHHHHHHH on disk.
    sim.write_file("aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg/hhhhhhhh/x", "");
  }
};

// The refusal has to leave the browser in GGGGGGGG, with the bar on the directory that could not
// be entered.
TEST_F(DeepGotoTest, DirectoryTooDeepForDosIsRefusedWithTheDialog) {
  // Rows: the parent, A, C, then HHHHHHHH.
  type({key::down, key::down, key::down, key::ctrl_g});
  browse_until_waiting();
  EXPECT_NE(sim.screen().find("Disk Error"), std::string::npos) << sim.screen();

  type({key::down, key::down, key::down, key::ctrl_g, key::letter('a')});
  browse_until_waiting();
  EXPECT_EQ(bar_name(), "HHHHHHHH");
  EXPECT_NE(path_line().find("GGGGGGGG\\*.*"), std::string::npos) << path_line();
}

struct DriveGotoTest : GotoTest {
  DriveGotoTest() : GotoTest(with_drives("CD")) {}
  // Drive A keeps its row although only C and D are mapped, so D is the third.
  static constexpr int d_row = list_top + 2;
};

TEST_F(DriveGotoTest, DriveNotReadyShowsTheDialogAndAbortKeepsTheListing) {
  // Without its host folder the drive is still mapped but can't be read, which is a different
  // refusal from that of an unmapped letter.
  std::filesystem::remove_all(sim.drive_dir('D'));
  // Rows A, C, D, SUB, NOTES.TXT.
  type({key::down, key::down, key::ctrl_g});
  browse_until_waiting();
  EXPECT_NE(sim.screen().find("Drive not ready"), std::string::npos) << sim.screen();

  sim.machine.dos.select_drive(2);  // the run above stopped with D selected
  type({key::f9, key::down, key::down, key::ctrl_g, key::letter('a')});
  browse_until_waiting();
  EXPECT_EQ(path_line().substr(0, 8), " C:\\*.* ");
  EXPECT_EQ(bar_row(), d_row);
  EXPECT_EQ(name_on(list_top + 3), "SUB");
  // Selecting D comes before the failure shows, so Abort has to switch back to C.
  EXPECT_EQ(sim.machine.dos.current_drive(), 2);
  // Rows 1 and 2 of the template are as they were.
  EXPECT_EQ(sim.ch(2, 4), 201);
}

TEST_F(DriveGotoTest, AnotherDriveShowsItsOwnCurrentDirectory) {
  std::filesystem::create_directories(sim.drive_dir('D') / "work");
  // Paths given to write_file() start at drive C's folder, hence the step up and over to D.
  sim.write_file("../D/work/plan.txt", "x");
  // Sets drive D's own current directory while C stays the current drive. Ctrl+G on D must then
  // show \WORK and not the root.
  ASSERT_TRUE(sim.machine.dos.change_directory("D:\\WORK"));
  type({key::down, key::down, key::ctrl_g});
  browse_until_waiting();
  EXPECT_EQ(path_line().substr(0, 13), " D:\\WORK\\*.* ");
  EXPECT_EQ(name_on(list_top + 4), "PLAN     TXT");
  EXPECT_EQ(sim.machine.dos.current_drive(), 3);
}

// Esc and y leave the browser, so browse() returns instead of stopping for want of keys. The run
// ends on D and has to hand back drive C.
TEST_F(DriveGotoTest, LeavingRestoresOnlyTheStartDrive) {
  type({key::down, key::down, key::ctrl_g, key::esc, key::letter('y')});
  EXPECT_EQ(browse(), 0);
  EXPECT_EQ(sim.machine.dos.current_drive(), 2);
  EXPECT_EQ(std::filesystem::path(host_cwd()), sim.drive_dir('C'));
}

// The directory shown becomes unreadable from outside while the browser shows it:
// read again (F10), its listing still has the parent row, and Ctrl+G on it goes up.
struct UnreadableDirectoryTest : BrowserFixture {
  UnreadableDirectoryTest() : BrowserFixture(starting_in("work/sub")) {
    sim.write_file("work/sub/a.txt", "x");
  }
  std::filesystem::path sub() const { return sim.drive_dir('C') / "work" / "sub"; }

  // Makes the directory unreadable once it is shown, reads it again, then goes up.
  void read_again_and_go_up(const std::function<void()>& make_unreadable) {
    // Queued ahead of F10, so the directory is shown once in good order before it becomes
    // unreadable.
    sim.keys.push_action(make_unreadable);
    type({key::f10});
    // These checks fall between the second read and Ctrl+G: the parent and drive rows must be
    // there even though no file could be listed.
    sim.keys.push_action([this] {
      EXPECT_EQ(path_line().substr(0, 17), " C:\\WORK\\SUB\\*.* ");
      EXPECT_EQ(window_line(list_top).substr(0, 23), "  ..           <PARENT>") << sim.screen();
      EXPECT_EQ(window_line(list_top + 1).substr(0, 15), "  A     <DRIVE>");
      EXPECT_EQ(status_line(3).substr(0, 13), "   0 Files   ");
    });
    // The bar is on the parent row after the read, so going up needs no movement.
    type({key::ctrl_g});
    browse_until_waiting();
    EXPECT_EQ(sim.screen().find("Disk Error"), std::string::npos) << sim.screen();
    EXPECT_EQ(path_line().substr(0, 13), " C:\\WORK\\*.* ") << sim.screen();
  }
};

TEST_F(UnreadableDirectoryTest, RemovedFromOutside) {
  read_again_and_go_up([this] { std::filesystem::remove_all(sub()); });
}

// Here the folder still exists and the simulated file system alone refuses it, so the case works
// for any user.
TEST_F(UnreadableDirectoryTest, ListingRefused) {
  read_again_and_go_up([this] { sim.fs.fail_paths(sub().string(), EACCES); });
}

TEST_F(UnreadableDirectoryTest, PermissionsTakenAway) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory; the other cases cover it";
  read_again_and_go_up([this] { std::filesystem::permissions(sub(), std::filesystem::perms::none); });
  // Gives the rights back, or the folder would stay closed to whatever clears the tree away
  // afterwards.
  std::filesystem::permissions(sub(), std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace corvina::test
