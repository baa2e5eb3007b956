// Ctrl+D and Alt+D: the confirmation, the files and empty directories removed, the
// failures offered, Esc between files, and the listing brought up to date in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/browser/file_command_fixture.h"

namespace corvina::test {
namespace {

namespace fs = std::filesystem;
using NameList = std::vector<std::string>;

// Sorted by name: A, C, DIR and FULL (directories, FULL holding a file), then the
// files A.TXT (100 bytes), B.TXT (200), C.TXT (300) and D.TXT (400).
struct DeleteTest : FileCommandFixture {
  // Files and directories are made before the first key is played, so they are all in the first
  // listing. The four sizes add up to 1000 bytes, and the status lines are checked against what
  // remains of that.
  DeleteTest() {
    fs::create_directories(on_c("dir"));
    sim.write_file("full/inside.txt", "x");
    sim.write_file("a.txt", std::string(100, 'a'));
    sim.write_file("b.txt", std::string(200, 'b'));
    sim.write_file("c.txt", std::string(300, 'c'));
    sim.write_file("d.txt", std::string(400, 'd'));
    type({key::f9});
  }
  // Drives A and C take the two rows above.
  static constexpr int row_of_dir = list_top + 2;
  // DIR and FULL stand between the drives and the first file.
  static constexpr int row_of_a = list_top + 4;
};

// The screen is captured while the prompt waits, which shows that the mark is set before the user
// confirms and not by the deletion itself.
TEST_F(DeleteTest, NothingMarkedTheFileUnderTheBarIsMarkedConfirmedAndDeleted) {
  to_row(row_of_a + 1);  // B.TXT
  type({key::ctrl_d});
  std::string prompt;
  capture_screen(prompt);
  type({key::enter});
  browse_until_waiting();
  EXPECT_NE(prompt.find("   Press Return to delete - Esc to abort"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("\xFB B        TXT"), std::string::npos) << "marked before the prompt\n" << prompt;
  EXPECT_FALSE(fs::exists(on_c("b.txt")));
  EXPECT_EQ(window_names(), (NameList{"A     <DRIVE", "C     <DRIVE", "DIR", "FULL", "A        TXT", "C        TXT", "D        TXT"}));
  EXPECT_EQ(bar_name(), "A        TXT") << "the nearest unmarked row above";
  EXPECT_EQ(path_line().substr(0, 8), " C:\\*.* ");
  // The count takes in the two directories: DIR, FULL, A.TXT, C.TXT and D.TXT make 5, with 1000 -
  // 200 = 800 bytes.
  EXPECT_EQ(status_line(3).substr(0, 20), "   5 Files   800    ");
  EXPECT_EQ(status_line(4).substr(0, 16), "   0 Marked  0  ");
}

// Marking C.TXT moves the bar on to D.TXT, which is not deleted, so the bar has to stay with that
// name although its row number changes.
TEST_F(DeleteTest, AltDDeletesTheMarkedFilesAfterOneConfirmation) {
  mark_rows({row_of_a, row_of_a + 2});
  type({key::alt_d, key::enter});
  browse_until_waiting();
  EXPECT_FALSE(fs::exists(on_c("a.txt")));
  EXPECT_FALSE(fs::exists(on_c("c.txt")));
  EXPECT_TRUE(fs::exists(on_c("b.txt")));
  EXPECT_EQ(window_names(), (NameList{"A     <DRIVE", "C     <DRIVE", "DIR", "FULL", "B        TXT", "D        TXT"}));
  EXPECT_EQ(sim.speaker.beeps, 0);
  EXPECT_EQ(status_line(3).substr(0, 20), "   4 Files   600    ");
  EXPECT_EQ(bar_name(), "D        TXT") << "the bar stood on an unmarked row";
}

// With DIR gone, the nearest row above it is drive C, so the bar may land on a drive row.
TEST_F(DeleteTest, AnEmptyDirectoryUnderTheBarIsRemoved) {
  to_row(row_of_dir);
  type({key::ctrl_d, key::enter});
  browse_until_waiting();
  EXPECT_FALSE(fs::exists(on_c("dir")));
  EXPECT_EQ(window_names(), (NameList{"A     <DRIVE", "C     <DRIVE", "FULL", "A        TXT", "B        TXT",
                                   "C        TXT", "D        TXT"}));
  EXPECT_EQ(bar_name(), "C     <DRIVE");
}

// Esc gives up the deletion but not the mark that the command set on the way to the prompt.
TEST_F(DeleteTest, NothingMarkedOnADirectoryEscAtThePromptLeavesItMarked) {
  to_row(row_of_dir);
  type({key::ctrl_d, key::esc});
  browse_until_waiting();
  EXPECT_TRUE(fs::exists(on_c("dir")));
  EXPECT_EQ(marked_names(), (NameList{"DIR"}));
  EXPECT_EQ(status_line(4).substr(0, 12), "   1 Marked ");
  EXPECT_EQ(path_line().substr(0, 8), " C:\\*.* ");
}

// The bar starts on drive A, the top row, so no movement is needed. A drive is neither marked nor
// asked about, and all eight rows stay.
TEST_F(DeleteTest, OnADriveRowOnlyBeeps) {
  const std::string before_files = status_line(3);
  type({key::ctrl_d});
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 1);
  EXPECT_EQ(window_names().size(), 8u);
  EXPECT_TRUE(marked_names().empty());
  EXPECT_EQ(path_line().substr(0, 8), " C:\\*.* ");
}

// Help is opened over the prompt twice. The Esc after each closes the help alone; had it reached
// the prompt, the deletion would be off and A.TXT would still exist at the end.
TEST_F(DeleteTest, SemicolonAndF1AtThePromptShowTheDeleteHelp) {
  sim.write_file("corvina.hlp", "Index\n<PAGE>\n!delete\nHow deleting works\n<PAGE>\n");
  set_field_help(show_help);
  to_row(row_of_a);
  std::string first;
  std::string second;
  type({key::ctrl_d, key::letter(';')});
  capture_screen(first);
  type({key::esc, key::f1});
  capture_screen(second);
  type({key::esc, key::enter});
  browse_until_waiting();
  EXPECT_NE(first.find("How deleting works"), std::string::npos) << first;
  EXPECT_NE(second.find("How deleting works"), std::string::npos) << second;
  EXPECT_FALSE(fs::exists(on_c("a.txt")));
}

// On a POSIX host the mode of a file does not keep it from being removed, as that depends on its
// directory. The refusal therefore has to come from the read-only state being honoured, as under
// DOS.
TEST_F(DeleteTest, AReadOnlyFileAnsweredWithContinueStaysMarkedAndTheOthersGo) {
  fs::permissions(on_c("b.txt"), fs::perms(0444));
  mark_rows({row_of_a, row_of_a + 1, row_of_a + 2});
  std::string dialog;
  type({key::ctrl_d, key::enter});
  capture_screen(dialog);
  type({key::letter('c')});
  browse_until_waiting();
  EXPECT_NE(dialog.find("Access denied"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("(R)etry  (A)bort  (C)ontinue"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find(" Deleting:        B.TXT   Esc to abort "), std::string::npos) << dialog;
  EXPECT_FALSE(fs::exists(on_c("a.txt")));
  EXPECT_TRUE(fs::exists(on_c("b.txt")));
  EXPECT_FALSE(fs::exists(on_c("c.txt")));
  EXPECT_EQ(marked_names(), (NameList{"B        TXT"}));
  // Continue must leave the ordinary mark on B.TXT, not the * flag.
  EXPECT_TRUE(no_row_flagged());
  EXPECT_EQ(status_line(4).substr(0, 18), "   1 Marked  200  ");
}

// A.TXT is deleted, B.TXT is refused, and Esc stops the run before C.TXT. The listing may drop
// A.TXT alone.
TEST_F(DeleteTest, EscBetweenFilesStopsTheRunAndOnlyTheDeletedFilesLeave) {
  fs::permissions(on_c("b.txt"), fs::perms(0444));
  mark_rows({row_of_a, row_of_a + 1, row_of_a + 2, row_of_a + 3});
  type({key::ctrl_d, key::enter, key::letter('c')});
  sim.keys.push(key::esc, 0, true);  // typed while B.TXT is offered: seen before C.TXT
  browse_until_waiting();
  EXPECT_FALSE(fs::exists(on_c("a.txt")));
  EXPECT_TRUE(fs::exists(on_c("c.txt")));
  EXPECT_TRUE(fs::exists(on_c("d.txt")));
  EXPECT_EQ(marked_names(), (NameList{"B        TXT", "C        TXT", "D        TXT"}));
  // DIR, FULL and three files make 5, with 1000 - 100 = 900 bytes. The three files are also the
  // marked ones, so both lines show 900.
  EXPECT_EQ(status_line(3).substr(0, 20), "   5 Files   900    ");
  EXPECT_EQ(status_line(4).substr(0, 18), "   3 Marked  900  ");
}

TEST_F(DeleteTest, ANonEmptyDirectoryIsOfferedWithContinueAndAbort) {
  to_row(row_of_dir + 1);  // FULL
  std::string dialog;
  type({key::ctrl_d, key::enter});
  capture_screen(dialog);
  // The r has to be passed over without closing the dialog, so that the a behind it is still taken
  // as the answer.
  type({key::letter('r'), key::letter('a')});  // R is not an answer here
  browse_until_waiting();
  EXPECT_NE(dialog.find("(C)ontinue  (A)bort"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find(" Removing:        FULL.   Esc to abort "), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("Access denied"), std::string::npos) << dialog;
  EXPECT_TRUE(fs::exists(on_c("full/inside.txt")));
  EXPECT_EQ(marked_names(), (NameList{"FULL"}));
}

// The second half relies on the first: with A.TXT gone, B.TXT moves up to the fifth row, four
// Downs from the top.
TEST_F(DeleteTest, RetryDeletesOnceTheFileMayGoAndAbortKeepsTheHighlightOnIt) {
  fs::permissions(on_c("a.txt"), fs::perms(0444));
  fs::permissions(on_c("b.txt"), fs::perms(0444));
  to_row(row_of_a);
  type({key::ctrl_d, key::enter});
  // Runs when the program next waits for a key, which is at the dialog. The file is therefore
  // writable again before the r is read.
  then([&] { fs::permissions(on_c("a.txt"), fs::perms(0644)); });
  type({key::letter('r')});
  browse_until_waiting();
  EXPECT_FALSE(fs::exists(on_c("a.txt")));
  // One beep means one dialog, so the retry went through.
  EXPECT_EQ(sim.speaker.beeps, 1);

  type({key::f9, key::down, key::down, key::down, key::down, key::ctrl_d, key::enter, key::letter('a')});
  browse_until_waiting();
  EXPECT_TRUE(fs::exists(on_c("b.txt")));
  EXPECT_EQ(bar_name(), "B        TXT");
  EXPECT_EQ(marked_names(), (NameList{"B        TXT"}));
}

}  // namespace
}  // namespace corvina::test
