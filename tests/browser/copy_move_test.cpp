// Ctrl+C and Ctrl+O: the target box, the worked targets, the refusals of the current
// directory, the overwrite prompt in a run, the in-memory update and the re-read, and
// a target that is the source's own file however it is reached.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/browser/file_command_fixture.h"

namespace corvina::test {
namespace {

namespace fs = std::filesystem;
using NameList = std::vector<std::string>;

// Plays copies and moves through the whole browser: a test queues keys and test steps,
// browse_until_waiting() works them off, and the outcome is read from the simulated screen, the
// beep count and the host files behind the drives. The key queue is the shared state, so its order
// is the order of events. A capture_screen() queued after enter_target() sees the prompt which
// that target raises, and the key queued next answers it. Captured strings are filled during the
// run, so the expectations on them have to come after it.
platform::sim::SimOptions drives_a_and_c_in_work() {
  platform::sim::SimOptions options = with_drives("AC");
  options.start_dir = "work";
  return options;
}

// Drive C shows \WORK, sorted by name: the parent, drives A and C, then the files
// NOTES.BAK, PLAN.TXT and REPORT.TXT (100, 200 and 300 bytes).
struct CopyMoveTest : FileCommandFixture {
  // The base takes the drives and the start directory first; the files then go in before any
  // queued key is played, so the first listing already holds them. The sizes differ so that a byte
  // total tells which files it covers: 500 can only be PLAN.TXT with REPORT.TXT.
  CopyMoveTest() : FileCommandFixture(drives_a_and_c_in_work()) {
    sim.write_file("work/notes.bak", std::string(100, 'n'));
    sim.write_file("work/plan.txt", std::string(200, 'p'));
    sim.write_file("work/report.txt", std::string(300, 'r'));
    fs::create_directories(on('A', "backup"));
    // A directory with a dot in its name, to show that A:\OLD.DIR is taken as a folder and not as
    // a file name with a new extension.
    fs::create_directories(on('A', "old.dir"));
    type({key::f9});
  }
  // The parent, drive A and drive C take the first three rows, list_top to list_top + 2.
  static constexpr int notes_row = list_top + 3;
  // Fills the target box and confirms it. The command key has to be queued before this, or the
  // text goes to the listing instead of the box.
  void enter_target(const std::string& typed) {
    type_text(typed);
    type({key::enter});
  }
  std::string in_work(const std::string& name) const { return read_file(on_c("work/" + name)); }
};

// Nothing is marked beforehand, so the command marks the file under the bar, REPORT.TXT, and Esc
// at the box leaves that mark. The help topic is read in a queued step because it is wanted while
// the box still waits for input.
TEST_F(CopyMoveTest, TheTargetBoxAsksOverThePathLine) {
  to_row(notes_row + 2);
  std::string asked;
  std::string topic;
  type({key::ctrl_c});
  capture_screen(asked);
  then([&] { topic = program().help_topic; });
  type({key::esc});
  browse_until_waiting();
  const int box = path_row + 2;
  EXPECT_NE(asked.find("Enter target {[drive:][\\path][\\.ext]}"), std::string::npos) << asked;
  EXPECT_EQ(sim.text(box, list_left + 1, 43).find("Enter"), std::string::npos) << "the box is gone";
  EXPECT_EQ(path_line().substr(0, 14), " C:\\WORK\\*.*  ");
  EXPECT_EQ(marked_names(), (NameList{"REPORT   TXT"})) << "the mark the command set stays";
  EXPECT_EQ(topic, "copy");
}

// Runs the targets one after another on REPORT.TXT, in one fixture, so whatever a case leaves
// behind has to be cleared before the next one.
TEST_F(CopyMoveTest, TheWorkedTargets) {
  struct Case {
    const char* typed;
    fs::path lands;  // empty: refused before any file
  };
  const Case cases[] = {
      {"A:", on('A', "report.txt")},
      {"A:\\BACKUP", on('A', "backup/report.txt")},
      {"A:\\OLD.DIR", on('A', "old.dir/report.txt")},
      {"\\.BAK", on_c("report.bak")},
      {".BAK", on_c("work/report.bak")},
      {"A:\\BACKUP\\.BAK", on('A', "backup/report.bak")},
      {"C:\\WORK", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The count runs on through the loop, so a refusal is measured as the difference from here.
    const int beeps = sim.speaker.beeps;
    std::string screen;
    type({key::f9});
    to_row(notes_row + 2);
    type({key::ctrl_c});
    enter_target(c.typed);
    // Only a refusal waits for a key. Queued for a successful copy, the x would reach the listing
    // as a command key.
    if (c.lands.empty()) {
      capture_screen(screen);
      type({key::letter('x')});
    }
    browse_until_waiting();
    if (c.lands.empty()) {
      EXPECT_NE(screen.find("Cannot copy or move files"), std::string::npos) << screen;
      EXPECT_NE(screen.find("Press any key to continue"), std::string::npos) << screen;
      EXPECT_EQ(sim.speaker.beeps - beeps, 1);
      EXPECT_EQ(marked_names(), (NameList{"REPORT   TXT"}));
      // The refused file is still marked; this key is played with the next case's keys, should one
      // follow in the table.
      type({key::alt_u});
      continue;
    }
    EXPECT_EQ(read_file(c.lands), std::string(300, 'r'));
    EXPECT_TRUE(marked_names().empty());
    // The copy has to go before the next case lists the directory: a REPORT.BAK left in \WORK
    // sorts ahead of REPORT.TXT and would take the row that the bar is sent to.
    fs::remove(c.lands);
  }
}

// With marks set, the file under the bar is not part of the copy: the bar stands on PLAN.TXT, and
// that file must not arrive on drive A.
TEST_F(CopyMoveTest, CopyingToADriveCopiesTheMarkedFilesWithoutReadingTheListingAgain) {
  // Ctrl+M steps down after marking, but REPORT.TXT is the last row, so the bar is still on it
  // afterwards and a single Up reaches PLAN.TXT.
  mark_rows({notes_row, notes_row + 2});
  type({key::up});  // the bar on PLAN.TXT
  type({key::ctrl_c});
  enter_target("A:");
  browse_until_waiting();
  EXPECT_EQ(read_file(on('A', "notes.bak")), std::string(100, 'n'));
  EXPECT_EQ(read_file(on('A', "report.txt")), std::string(300, 'r'));
  EXPECT_FALSE(fs::exists(on('A', "plan.txt")));
  EXPECT_TRUE(marked_names().empty());
  EXPECT_EQ(bar_name(), "PLAN     TXT") << "a re-read would put the bar on the first row";
  EXPECT_EQ(status_line(4).substr(0, 16), "   0 Marked  0  ");
  EXPECT_EQ(path_line().substr(0, 14), " C:\\WORK\\*.*  ");
}

// NOTES.BAK moves without a question, PLAN.TXT meets an existing target and is skipped, and
// REPORT.TXT must still move after that.
TEST_F(CopyMoveTest, AMoveWithOneTargetSkippedLeavesThatFileMarkedAndInPlace) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the run
  // begins.
  std::ofstream(on('A', "backup/plan.txt")) << "old";
  mark_rows({notes_row, notes_row + 1, notes_row + 2});
  std::string prompt;
  type({key::ctrl_o});
  enter_target("A:\\BACKUP");
  capture_screen(prompt);
  type({key::letter('s')});
  browse_until_waiting();
  EXPECT_NE(prompt.find("Target file exists - Select:"), std::string::npos) << prompt;
  EXPECT_EQ(read_file(on('A', "backup/notes.bak")), std::string(100, 'n'));
  EXPECT_EQ(read_file(on('A', "backup/report.txt")), std::string(300, 'r'));
  EXPECT_EQ(read_file(on('A', "backup/plan.txt")), "old");
  EXPECT_FALSE(fs::exists(on_c("work/notes.bak")));
  EXPECT_FALSE(fs::exists(on_c("work/report.txt")));
  EXPECT_EQ(in_work("plan.txt"), std::string(200, 'p'));
  NameList files = window_names();
  // The first three names are the parent and the two drives; the rest is what the move left in the
  // listing.
  EXPECT_EQ(NameList(files.begin() + 3, files.end()), (NameList{"PLAN     TXT"}));
  EXPECT_EQ(marked_names(), (NameList{"PLAN     TXT"}));
  // The skipped file has to end with the ordinary mark, not with the * flag.
  EXPECT_TRUE(no_row_flagged());
  // The totals follow the files that left: 600 bytes less 100 and 300 leaves 200.
  EXPECT_EQ(status_line(3).substr(0, 20), "   1 Files   200    ");
  EXPECT_EQ(status_line(4).substr(0, 18), "   1 Marked  200  ");
}

// An existing NOTES.BAK on drive A halts the run at its first file, which gives the test a fixed
// point at which to place the Esc.
TEST_F(CopyMoveTest, EscBetweenFilesStopsTheRunAfterTheFilesDone) {
  std::ofstream(on('A', "notes.bak")) << "old";
  mark_rows({notes_row, notes_row + 1, notes_row + 2});
  type({key::ctrl_c});
  enter_target("A:");
  type({key::letter('1')});          // overwrite NOTES.BAK
  sim.keys.push(key::esc, 0, true);  // typed while it is copied: seen before PLAN.TXT
  browse_until_waiting();
  EXPECT_EQ(read_file(on('A', "notes.bak")), std::string(100, 'n'));
  EXPECT_FALSE(fs::exists(on('A', "plan.txt")));
  EXPECT_FALSE(fs::exists(on('A', "report.txt")));
  // The copied file loses its mark while the two not reached keep theirs, 200 + 300 = 500 bytes.
  EXPECT_EQ(marked_names(), (NameList{"PLAN     TXT", "REPORT   TXT"}));
  EXPECT_EQ(status_line(4).substr(0, 18), "   2 Marked  500  ");
}

TEST_F(CopyMoveTest, ANewExtensionHereRefusesTheFileItWouldNotChangeAndReadsTheListingAgain) {
  // By its text, and through "." (which the text does not show to be this folder).
  for (const char* typed : {".BAK", ".\\.BAK"}) {
    SCOPED_TRACE(typed);
    std::error_code ec;
    // The first pass leaves PLAN.BAK behind. Listed in the second pass, it would sort before
    // PLAN.TXT and take the second row marked below. In the first pass there is nothing to remove,
    // which is no error.
    fs::remove(on_c("work/plan.bak"), ec);
    type({key::f9});
    mark_rows({notes_row, notes_row + 1});
    std::string refused;
    type({key::ctrl_c});
    enter_target(typed);
    capture_screen(refused);
    // Continue passes over NOTES.BAK and lets the run go on to PLAN.TXT.
    type({key::letter('c')});
    browse_until_waiting();
    EXPECT_NE(refused.find("to current directory."), std::string::npos) << refused;
    EXPECT_NE(refused.find("(C)ontinue  (A)bort"), std::string::npos) << refused;
    EXPECT_EQ(in_work("notes.bak"), std::string(100, 'n'));
    EXPECT_EQ(in_work("plan.bak"), std::string(200, 'p'));
    NameList files = window_names();
    EXPECT_EQ(NameList(files.begin() + 3, files.end()),
              (NameList{"NOTES    BAK", "PLAN     BAK", "PLAN     TXT", "REPORT   TXT"}))
        << "read again: the new file shows";
    EXPECT_TRUE(marked_names().empty()) << "a re-read clears the marks";
  }
}

// The missing folder must not be created on the way. Abort at the first file leaves all three
// marks, and the single beep shows that no second dialog came up.
TEST_F(CopyMoveTest, ATargetFolderThatIsNotThereIsPathNotFoundAndAbortStopsTheRun) {
  mark_rows({notes_row, notes_row + 1, notes_row + 2});
  std::string dialog;
  type({key::ctrl_c});
  enter_target("A:\\NOWHERE");
  capture_screen(dialog);
  type({key::letter('a')});
  browse_until_waiting();
  EXPECT_NE(dialog.find("Path not found"), std::string::npos) << dialog;
  EXPECT_EQ(marked_names(), (NameList{"NOTES    BAK", "PLAN     TXT", "REPORT   TXT"}));
  EXPECT_EQ(sim.speaker.beeps, 1) << "the run stopped at the first file";
  EXPECT_FALSE(fs::exists(on('A', "nowhere")));
}

// Two ways of giving up in one run: Enter in an empty box, then Esc after a target was typed. The
// mark has to survive the first for the second command to start from the same state.
TEST_F(CopyMoveTest, AnEmptyTargetOrEscChangesNothing) {
  mark_rows({notes_row});
  type({key::ctrl_c, key::enter});
  type({key::ctrl_o});
  type_text("A:");
  type({key::esc});
  browse_until_waiting();
  EXPECT_EQ(marked_names(), (NameList{"NOTES    BAK"}));
  EXPECT_TRUE(fs::is_empty(on('A', "backup")));
  EXPECT_FALSE(fs::exists(on('A', "notes.bak")));
  EXPECT_EQ(path_line().substr(0, 14), " C:\\WORK\\*.*  ");
}

TEST_F(CopyMoveTest, NothingMarkedOnADirectoryOrDriveOnlyBeeps) {
  // Made before the browser first runs, so SUB is in the listing, below the drives.
  fs::create_directories(on_c("work/sub"));
  type({key::f9, key::down});  // drive A
  type({key::ctrl_c});
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 1);
  type({key::down, key::down, key::ctrl_o});  // SUB
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 2);
  EXPECT_TRUE(marked_names().empty());
  EXPECT_EQ(sim.keys.remaining(), 0u);
}

// R leads back to the target box, so the second and third targets are typed without another
// Ctrl+C. The second spelling has no drive and ends in a backslash, yet is still known as the
// directory shown.
TEST_F(CopyMoveTest, TheCurrentDirectoryWithoutANewExtensionIsRefusedBeforeAnyFileAndRAsksAgain) {
  mark_rows({notes_row});
  type({key::ctrl_c});
  enter_target("C:\\WORK");
  type({key::letter('r')});
  enter_target("\\WORK\\");
  type({key::letter('r')});
  enter_target("A:");
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 2);
  EXPECT_EQ(read_file(on('A', "notes.bak")), std::string(100, 'n'));
}

// These targets do not read as C:\WORK, so the comparison by text lets them pass and the refusal
// comes file by file, with Continue and Abort. C:\HARD is even a different folder; only the files
// in it are the same ones.
TEST_F(CopyMoveTest, ATargetThatIsTheSourcesOwnFileIsRefusedAndTheFileStaysWhole) {
  // Drive D is a second name for C's folder; C:\LINK is a link to \WORK; C:\HARD
  // holds hard links of its files.
  sim.machine.dos.configure({{'A', on('A', "").string()}, {'C', on_c("").string()}, {'D', on_c("").string()}},
                            on_c("work").string());
  fs::create_directory_symlink(on_c("work"), on_c("link"));
  fs::create_directories(on_c("hard"));
  for (const char* name : {"notes.bak", "plan.txt", "report.txt"}) {
    fs::create_hard_link(on_c("work/" + std::string(name)), on_c("hard/" + std::string(name)));
  }
  struct Case {
    const char* what;
    const char* typed;
    bool move;
  };
  const Case cases[] = {
      {"through .", ".", false},
      {"through the parent", "..\\WORK", true},
      {"through a linked folder", "C:\\LINK", false},
      {"through another drive on the same folder", "D:\\WORK", true},
      {"through a hard link", "C:\\HARD", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string refused;
    const int beeps = sim.speaker.beeps;
    // The parent, drives A, C and D, then NOTES.BAK and PLAN.TXT marked.
    type({key::f9});
    // Drive D adds a row, so the files start one line lower than notes_row.
    mark_rows({notes_row + 1, notes_row + 2});
    type({c.move ? key::ctrl_o : key::ctrl_c});
    enter_target(c.typed);
    capture_screen(refused);
    // Both answers are queued ahead: c for the dialog on NOTES.BAK, a for the one on PLAN.TXT.
    type({key::letter('c'), key::letter('a')});
    browse_until_waiting();
    EXPECT_NE(refused.find("Cannot copy or move files"), std::string::npos) << refused;
    EXPECT_NE(refused.find("(C)ontinue  (A)bort"), std::string::npos) << refused;
    EXPECT_EQ(sim.speaker.beeps - beeps, 2) << "each file refused";
    // Sizes and contents are checked because a copy onto itself can empty the file, and a move can
    // then remove it.
    EXPECT_EQ(in_work("notes.bak"), std::string(100, 'n'));
    EXPECT_EQ(in_work("plan.txt"), std::string(200, 'p'));
    EXPECT_EQ(marked_names(), (NameList{"NOTES    BAK", "PLAN     TXT"}))
        << "Continue flagged NOTES.BAK, Abort stopped at PLAN.TXT";
    // Takes the two marks away so that the next case begins without any.
    type({key::alt_u});
  }
}

}  // namespace
}  // namespace corvina::test
