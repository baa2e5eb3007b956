// The attribute editor (Ctrl+A): H, R, S and A toggled on the bar, one DOS call
// with exactly the letters shown, the refusals and their dialog, Esc and Ctrl+Esc.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_types.h"
#include "tests/fileops/editor_fixture.h"
#include "tests/support/xattr_probe.h"

namespace corvina::test {
namespace {

using namespace platform;

// First of four adjacent cells holding H, R, S and A in that order; a letter that is off shows as
// a dot.
constexpr int letters_column = list_left + 41;

struct AttributesTest : EditorFixture {
  void SetUp() override {
    // Hidden, system and archive need user extended attributes on the host. Without them these
    // tests would fail for a reason outside the editor, so they are skipped before the body runs.
    if (!keeps_user_xattrs(sim.drive_dir('C'))) {
      GTEST_SKIP() << "the file system of the drive keeps no user extended attributes";
    }
  }
  std::string letters_on(int row) const { return sim.text(row, letters_column, 4); }
  // The cursor's screen column and row, 1-based.
  int cursor_column() const { return sim.machine.video.cursor_col() + 1; }
  int cursor_row() const { return sim.machine.video.cursor_row() + 1; }
  // True if the owner, the group or others may write, so a read-only file must have lost all three
  // bits.
  bool writable(const std::string& name) const { return (host_stat(name).st_mode & 0222) != 0; }
};

// Three runs: the editor just opened, letters toggled but not confirmed, and letters confirmed
// with Return. Only the last one checks the attributes of the file itself.
TEST_F(AttributesTest, LettersToggleInEitherCaseAndReturnSetsExactlyThose) {
  sim.write_file("report.txt", "x");
  bar_on_entry(0);
  type({key::ctrl_a});
  browse_until_waiting();
  EXPECT_EQ(path_line(), " ** Edit Attributes **   \x11\xC4\xD9 Esc ^Esc HRSA    ");
  EXPECT_EQ(letters_on(first_entry_line), "...A");
  EXPECT_EQ(sim.attr(first_entry_line, letters_column), bar_color);
  EXPECT_EQ(cursor_column(), letters_column) << "the cursor starts on the H position";
  EXPECT_EQ(cursor_row(), first_entry_line);

  bar_on_entry(0);
  type({key::ctrl_a});
  text("hR");
  browse_until_waiting();
  EXPECT_EQ(letters_on(first_entry_line), "HR.A");
  // R is the second letter, hence one column to the right of H.
  EXPECT_EQ(cursor_column(), letters_column + 1) << "on the letter toggled last";

  bar_on_entry(0);
  type({key::ctrl_a});
  // Traced from "...A": h and R turn on, s and S cancel out, a and A cancel out, and the last h
  // and H cancel out too, leaving "HR.A".
  text("hRsSaAhH");  // H on, R on; S and A twice: as they were
  type({key::enter});
  browse_until_waiting();
  EXPECT_EQ(attributes_of("REPORT.TXT"), attr_hidden | attr_read_only | attr_archive);
  EXPECT_FALSE(writable("report.txt"));
  EXPECT_EQ(letters_on(first_entry_line), "HR.A");
  // A file whose attributes were set loses its mark, while Esc and an abort leave it marked.
  EXPECT_FALSE(marked("REPORT   TXT"));
}

TEST_F(AttributesTest, ReturnWithEveryLetterOffClearsAllFourArchiveIncluded) {
  sim.write_file("report.txt", "x");
  // Three letters start on, so typing each of them once reaches "....". The result 0 shows that
  // archive is not put back by the change.
  ASSERT_TRUE(sim.machine.dos.set_attributes("C:\\REPORT.TXT", attr_hidden | attr_system | attr_archive));
  bar_on_entry(0);
  type({key::ctrl_a});
  text("hsa");
  type({key::enter});
  browse_until_waiting();
  EXPECT_EQ(attributes_of("REPORT.TXT"), 0);
  EXPECT_EQ(letters_on(first_entry_line), "....");
  // The listing read again shows the same.
  type({key::f9});
  browse_until_waiting();
  EXPECT_EQ(letters_on(first_entry_line), "....");
}

// The first run presses keys that are not attribute letters and expects neither a letter nor the
// cursor to move. The second changes two letters and leaves with Esc, which must undo the display
// as well as spare the file.
TEST_F(AttributesTest, OtherKeysChangeNothingAndEscLeavesTheFileAndItsMark) {
  sim.write_file("report.txt", "x");
  bar_on_entry(0);
  type({key::ctrl_a, key::left, key::right, key::ins, key::del, key::f2, key::f10, key::tab});
  text("xq1 ");
  browse_until_waiting();
  EXPECT_EQ(letters_on(first_entry_line), "...A");
  EXPECT_EQ(cursor_column(), letters_column);

  bar_on_entry(0);
  type({key::ctrl_a});
  text("hr");
  type({key::esc});
  browse_until_waiting();
  EXPECT_EQ(attributes_of("REPORT.TXT"), attr_archive);
  EXPECT_EQ(letters_on(first_entry_line), "...A");
  // Nothing was marked beforehand: the command marked the file under the bar, and Esc leaves that
  // mark.
  EXPECT_TRUE(marked("REPORT   TXT"));
}

TEST_F(AttributesTest, F1ShowsTheAttributeHelpAndTheCursorComesBack) {
  sim.write_file("corvina.hlp", "index\n<PAGE>\n!attr\nabout attributes\n<PAGE>\n<END>\n");
  sim.write_file("report.txt", "x");
  // The help file is listed first, so report.txt is entry 1 and stands one line lower.
  bar_on_entry(1);
  type({key::ctrl_a});
  text("s");
  type({key::f1});
  browse_until_waiting();
  EXPECT_TRUE(screen_shows("about attributes")) << sim.screen();

  bar_on_entry(1);
  type({key::ctrl_a});
  text("s");
  // Esc here closes the help and not the editor: the unconfirmed S is still shown and the cursor
  // is back on its column, letters_column + 2.
  type({key::f1, key::esc});
  browse_until_waiting();
  EXPECT_FALSE(screen_shows("about attributes"));
  EXPECT_EQ(letters_on(first_entry_line + 1), "..SA");
  EXPECT_EQ(sim.attr(first_entry_line + 1, letters_column), bar_color);
  EXPECT_EQ(cursor_column(), letters_column + 2);
  EXPECT_EQ(cursor_row(), first_entry_line + 1);
}

TEST_F(AttributesTest, ADirectoryWithNothingMarkedIsMarkedAndGetsItsLetters) {
  std::filesystem::create_directories(host("docs"));
  bar_on_entry(0);
  type({key::ctrl_a});
  text("h");
  type({key::enter});
  browse_until_waiting();
  // The directory bit must survive the change, although the editor shows no letter for it.
  EXPECT_EQ(attributes_of("DOCS"), attr_directory | attr_hidden);
  EXPECT_EQ(letters_on(first_entry_line), "H...");
  EXPECT_FALSE(marked("DOCS"));
}

// Leaving on the first of three marked files must undo the two letters toggled there and start no
// further row, so all three keep their mark, letters and attributes.
TEST_F(AttributesTest, CtrlEscOnTheFirstRowEndsTheCommandAndEveryRowKeepsItsLetters) {
  make_files({"one", "three", "two"});
  mark_entries({0, 1, 2}, 0);
  type({key::ctrl_a});
  text("hr");
  ctrl_esc();
  browse_until_waiting();
  for (const char* name : {"ONE", "THREE", "TWO"}) {
    EXPECT_TRUE(marked(name)) << name;
    EXPECT_EQ(letters_on(line_of(name)), "...A") << name;
    EXPECT_EQ(attributes_of(name), attr_archive) << name;
  }
}

// Where the file system keeps no extended attributes, only R can change: H, S and A
// are refused with "Access denied", and Retry, Abort and Continue follow.
struct AttributesWithoutXattrs : EditorFixture {
  // Set in the constructor, so it holds before the test body makes its files. The simulated file
  // system refuses the attributes itself, so the test needs no particular host.
  AttributesWithoutXattrs() { sim.fs.set_without_xattrs(true); }
  std::string letters_on(int row) const { return sim.text(row, letters_column, 4); }
};

// TWO comes up first in the run with Retry and Continue, and ONE in the run with Abort, so the
// file that follows shows whether the command went on.
TEST_F(AttributesWithoutXattrs, HiddenIsRefusedCleanlyAndReadOnlyStillWorks) {
  make_files({"one", "two"});
  mark_entries({0, 1}, 0);
  type({key::ctrl_a});
  text("h");
  type({key::enter});
  browse_until_waiting();
  EXPECT_TRUE(screen_shows("Access denied")) << sim.screen();
  EXPECT_TRUE(screen_shows(retry_abort_continue));

  // Retry asks again with the same letters; Continue puts the old ones back and goes
  // on to ONE, which becomes read-only.
  mark_entries({0, 1}, 0);
  type({key::ctrl_a});
  text("h");
  type({key::enter});
  // The r repeats the request, which is refused again, and the c answers the second dialog.
  text("rc");
  // This r is no longer an answer to a dialog: the editor is now on ONE and toggles its read-only
  // letter.
  text("r");
  type({key::enter});
  browse_until_waiting();
  EXPECT_EQ(letters_on(line_of("TWO")), "...A");
  EXPECT_TRUE(marked("TWO"));
  std::uint8_t attrs = 0;
  ASSERT_TRUE(sim.machine.dos.get_attributes("C:\\TWO", attrs));
  EXPECT_EQ(attrs, attr_archive);
  EXPECT_EQ(letters_on(line_of("ONE")), ".R.A");
  EXPECT_FALSE(marked("ONE"));
  ASSERT_TRUE(sim.machine.dos.get_attributes("C:\\ONE", attrs));
  EXPECT_EQ(attrs, attr_read_only | attr_archive);

  // Abort stops the command: TWO is not reached.
  mark_entries({0, 1}, 1);
  type({key::ctrl_a});
  text("h");
  type({key::enter});
  text("a");
  browse_until_waiting();
  EXPECT_TRUE(marked("ONE"));
  EXPECT_TRUE(marked("TWO"));
  // ONE became read-only in the run before; the refused H is gone from the display and the earlier
  // letters are back.
  EXPECT_EQ(letters_on(line_of("ONE")), ".R.A");
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
}

}  // namespace
}  // namespace corvina::test
