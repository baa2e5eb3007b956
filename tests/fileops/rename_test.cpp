// Rename (Ctrl+R): the name typed over the row on the bar, the new host name, the
// refusals and their dialog, Esc and Ctrl+Esc, and the row rewritten in place.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "tests/fileops/editor_fixture.h"
#include "tests/support/file_text.h"

namespace corvina::test {
namespace {

using NameSet = std::set<std::string>;

// Queues keys for the simulated browser, lets browse_until_waiting() work through them until it
// wants another, then checks the host directory, the marks and the screen text. A rename starts
// with the bar or the marks, then Ctrl+R, then the name through new_name(). Entries count from 0
// at first_entry_line in order of name, so the indexes in a test depend on which files it made. A
// test that leaves a dialog open reads its text; one that queues the answer sees what the command
// did with it.
struct RenameTest : EditorFixture {
  // Blanks the field and types a new name; Return when `enter`.
  void new_name(std::string_view base, std::string_view ext, bool enter = true) {
    // Typing overwrites the field in place, so without blanking it the tail of the old name would
    // stay: "memo" typed over REPORT would leave MEMORT.
    type({key::ctrl_end});
    text(base);
    // No dot is typed for an empty extension, as for "readme" or "papers".
    if (!ext.empty()) {
      text(".");
      text(ext);
    }
    if (enter) type({key::enter});
  }
};

TEST_F(RenameTest, TheFieldOpensOnTheBarWithTheTitleOnThePathLine) {
  make_files({"alpha", "report.txt", "zeta"});
  bar_on_entry(1);
  type({key::ctrl_r});
  browse_until_waiting();
  EXPECT_EQ(path_line(), " ** Rename File **   \x11\xC4\xD9 Esc ^Esc ^End ^Home  ");
  const int bar = first_entry_line + 1;
  // The field uses the editing form: eight places for the base, a dot in the ninth column, three
  // for the extension. The listing itself shows a blank where the dot is.
  EXPECT_EQ(sim.text(bar, list_left + 2, 12), "REPORT  .TXT");
  EXPECT_EQ(sim.attr(bar, list_left + 2), bar_color);
  EXPECT_TRUE(marked("REPORT  .TXT")) << "nothing was marked: the highlighted file is";
  // The panel shows the count and then the bytes. The mark the command set is already counted
  // while the field is still open.
  EXPECT_EQ(status_line(4), "   1 Marked  1           ");

  // Refused characters beep; letters become capitals.
  bar_on_entry(1);
  type({key::ctrl_r, key::ctrl_end});
  text("a:b\\c*d");
  browse_until_waiting();
  EXPECT_EQ(sim.text(bar, list_left + 2, 12), "ABCD    .   ");
  // One beep each for the colon, the backslash and the asterisk; the four letters around them go
  // in and close up to ABCD.
  EXPECT_EQ(sim.speaker.beeps, 3);
}

TEST_F(RenameTest, TheRowTakesTheNewNameInPlaceAndLosesItsMark) {
  make_files({"alpha", "report.txt", "zeta"});
  // Five bytes instead of what make_files wrote, so the size column can show that the row kept its
  // own size.
  sim.write_file("report.txt", "12345");
  bar_on_entry(1);
  type({key::ctrl_r});
  new_name("aaa", "doc");
  browse_until_waiting();
  EXPECT_EQ(host_names(), (NameSet{"aaa.doc", "alpha", "zeta"}));
  // AAA would sort ahead of ALPHA. Finding it still on the second line shows that the listing was
  // neither sorted nor read again.
  const int row = first_entry_line + 1;
  EXPECT_EQ(name_on(row), "AAA      DOC") << "not sorted again\n" << sim.screen();
  EXPECT_EQ(sim.text(row, list_left + 15, 8), "       5");
  EXPECT_EQ(sim.text(row, list_left + 41, 4), "...A");
  // The stamps come from the moment the test runs, so there is no fixed text to expect; the
  // untouched row above serves as the reference.
  EXPECT_EQ(sim.text(row, list_left + 24, 17), sim.text(row - 1, list_left + 24, 17)) << "date and time kept";
  EXPECT_FALSE(marked("AAA      DOC"));
  EXPECT_EQ(status_line(4), "   0 Marked  0           ");
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
  EXPECT_EQ(bar_row(), row);
}

TEST_F(RenameTest, TheNewHostNameFollowsTheRulesOfNewNames) {
  struct Case {
    const char* host;
    int entry;  // its place after the sort by name
    const char* base;
    const char* ext;
    const char* shown;
    const char* becomes;
  };
  // Typed letters show as capitals on the row but reach the host in lower case, as MEMO becomes
  // memo.txt. A base that differs from the old one only in case keeps the host's spelling:
  // "report" typed for Report.txt with a new extension gives Report.bak.
  const Case cases[] = {
      {"report.txt", 0, "memo", "txt", "MEMO     TXT", "memo.txt"},
      {"Report.txt", 0, "report", "bak", "REPORT   BAK", "Report.bak"},  // the host base name stays
      {"Quarterly Report.txt", 0, "quarter", "txt", "QUARTER  TXT", "quarter.txt"},  // an alias row
      {"READ ME", 0, "readme", "", "README", "readme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    // Each case starts from an empty drive, so the directory must end with exactly one name and
    // the file sits at the entry the case gives.
    std::filesystem::remove_all(sim.drive_dir('C'));
    std::filesystem::create_directories(sim.drive_dir('C'));
    sim.write_file(c.host, "x");
    bar_on_entry(c.entry);
    type({key::ctrl_r});
    new_name(c.base, c.ext);
    browse_until_waiting();
    EXPECT_EQ(host_names(), (NameSet{c.becomes}));
    EXPECT_EQ(name_on(first_entry_line + c.entry), c.shown);
    // What the listing read again shows.
    type({key::f9});
    browse_until_waiting();
    EXPECT_EQ(name_on(first_entry_line + c.entry), c.shown);
  }
}

TEST_F(RenameTest, ConfirmingTheOldNameUnmarksTheRowAndChangesNothing) {
  sim.write_file("Report.txt", "x");
  bar_on_entry(0);
  // The field opens with the old name, so Enter at once confirms it. The file must not count as a
  // taken name against itself, and its host spelling must not fall to lower case.
  type({key::ctrl_r, key::enter});
  browse_until_waiting();
  EXPECT_EQ(host_names(), (NameSet{"Report.txt"}));
  EXPECT_FALSE(marked("REPORT   TXT"));
  EXPECT_FALSE(screen_shows("Disk Error"));
}

TEST_F(RenameTest, ANameThatIsTakenInAnyHostCaseIsRefusedAndTheFileSkipped) {
  // DOS names ignore case, but a host file system may not. There a rename to memo.txt would
  // succeed beside MEMO.TXT and leave two files with one DOS name.
  for (const char* taken : {"memo.txt", "MEMO.TXT", "Memo.Txt"}) {
    SCOPED_TRACE(taken);
    std::filesystem::remove_all(sim.drive_dir('C'));
    std::filesystem::create_directories(sim.drive_dir('C'));
    sim.write_file(taken, "taken");
    sim.write_file("report.txt", "mine");
    bar_on_entry(1);
    type({key::ctrl_r});
    new_name("memo", "txt");
    browse_until_waiting();
    EXPECT_TRUE(screen_shows("Access denied")) << sim.screen();
    EXPECT_TRUE(screen_shows("File Already Exists"));
    EXPECT_TRUE(screen_shows(retry_abort_continue));

    // The same rename once more, now with the answer queued. The dialog's text can be read only
    // while it waits, so the refusal and its outcome need separate passes.
    bar_on_entry(1);
    type({key::ctrl_r});
    new_name("memo", "txt");
    text("c");
    browse_until_waiting();
    EXPECT_EQ(host_names(), (NameSet{taken, "report.txt"}));
    EXPECT_EQ(read_file(host(taken)), "taken");
    EXPECT_TRUE(marked("REPORT   TXT")) << "a file that kept its name stays marked";
    EXPECT_FALSE(screen_shows("File Already Exists"));
  }
}

TEST_F(RenameTest, RetryEditsAgainWithTheNameTypedAndAbortStops) {
  make_files({"memo.txt", "report.txt", "zeta"});
  // The highlight is on entry 0, above both marks, so the walk takes REPORT.TXT first and ZETA
  // second.
  mark_entries({1, 2}, 0);
  type({key::ctrl_r});
  new_name("memo", "txt");   // REPORT.TXT, taken
  text("r");                 // the field holds MEMO.TXT again: make it NEMO.TXT
  type({key::home});
  text("n");
  type({key::enter});
  new_name("memo", "txt");   // ZETA, taken too
  text("a");                 // stops the command
  browse_until_waiting();
  // Abort ends the command but takes nothing back: the rename to nemo.txt that was already done
  // stays, and ZETA keeps its name and mark.
  EXPECT_EQ(host_names(), (NameSet{"memo.txt", "nemo.txt", "zeta"}));
  EXPECT_FALSE(marked("NEMO     TXT"));
  EXPECT_TRUE(marked("ZETA"));
}

TEST_F(RenameTest, EscSkipsAFileAndCtrlEscStopsTheCommand) {
  make_files({"one", "three", "two"});
  // Ctrl+Esc in the first of three fields: every file keeps its name and its mark.
  mark_entries({0, 1, 2}, 0);
  type({key::ctrl_r});
  ctrl_esc();
  browse_until_waiting();
  EXPECT_EQ(host_names(), (NameSet{"one", "three", "two"}));
  for (const char* name : {"ONE", "THREE", "TWO"}) EXPECT_TRUE(marked(name)) << name;
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
  EXPECT_EQ(bar_name(), "THREE") << "the first field was the row below the highlight";

  // Esc leaves THREE, a blank first character leaves TWO, ONE gets a new name.
  mark_entries({0, 1, 2}, 0);
  // With the highlight on entry 0 the fields come in the order THREE, TWO, ONE. The Esc answers
  // the first, the blanked field with Enter the second, and new_name() the third.
  type({key::ctrl_r, key::esc, key::ctrl_end, key::enter});
  new_name("first", "");
  browse_until_waiting();
  EXPECT_EQ(host_names(), (NameSet{"first", "three", "two"}));
  EXPECT_TRUE(marked("THREE"));
  EXPECT_TRUE(marked("TWO"));
  EXPECT_FALSE(marked("FIRST"));
  EXPECT_EQ(status_line(4), "   2 Marked  2           ");
}

TEST_F(RenameTest, ADirectoryCanBeRenamedAndADriveRowOnlyBeeps) {
  std::filesystem::create_directories(host("docs"));
  sim.write_file("docs/inner.txt", "x");
  bar_on_entry(0);
  type({key::ctrl_r});
  new_name("papers", "");
  browse_until_waiting();
  EXPECT_EQ(host_names(), (NameSet{"papers"}));
  // The file inside is reachable under the new name, so the directory was moved with its contents
  // and not made anew.
  EXPECT_TRUE(std::filesystem::exists(host("papers") / "inner.txt"));
  EXPECT_EQ(sim.text(first_entry_line, list_left + 2, 18), "PAPERS       <DIR>");

  type({key::f9, key::ctrl_r});
  browse_until_waiting();
  // One beep is the whole answer: no field opens, the path line keeps the path, and no mark is
  // left behind.
  EXPECT_EQ(sim.speaker.beeps, 1);
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
  EXPECT_EQ(status_line(4), "   0 Marked  0           ");
}

// A refusal names its own cause: "File Already Exists" is only for a name that is
// taken.
TEST_F(RenameTest, ARefusalForAnotherCauseShowsThatCause) {
  struct Case {
    const char* what;
    const char* base;
    // Runs while the name field is open, after the row was listed and before the new name is
    // confirmed.
    std::function<void()> meanwhile;
    const char* shown;
  };
  const Case cases[] = {
      {"the file was replaced since it was listed", "memo",
       [this] {
         sim.write_file("new.tmp", "new");
         // The new file has the old one's name but is a different file. The command must notice
         // this and refuse, or it would rename something the user never saw listed.
         std::filesystem::rename(host("new.tmp"), host("report.txt"));
       },
       "File not found"},
      {"the file was removed", "memo", [this] { std::filesystem::remove(host("report.txt")); }, "File not found"},
      {"a blank inside the new name, which DOS does not take", "me mo", [] {}, "Path not found"},
      {"a write-protected disk", "memo", [this] { sim.fs.set_read_only(); }, "Disk write protected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case may change the state of the simulated disk, as the write-protected one does, so this
    // is reset before the next set-up.
    sim.fs.clear();
    std::filesystem::remove_all(sim.drive_dir('C'));
    std::filesystem::create_directories(sim.drive_dir('C'));
    sim.write_file("report.txt", "old");
    bar_on_entry(0);
    type({key::ctrl_r});
    // The place in the queue matters: queued before Ctrl+R the change could come before the
    // command starts, and after the name it would come too late to affect the rename.
    sim.keys.push_action(c.meanwhile);
    new_name(c.base, "txt");
    browse_until_waiting();
    EXPECT_TRUE(screen_shows(c.shown)) << sim.screen();
    EXPECT_FALSE(screen_shows("File Already Exists"));
    EXPECT_TRUE(screen_shows(retry_abort_continue));
    EXPECT_FALSE(std::filesystem::exists(host("memo.txt")));
  }
}

}  // namespace
}  // namespace corvina::test
