// Reading directories into rows: drive rows, the parent, the capacity stop and the
// critical-error retry.
#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "errors/critical.h"
#include "listing/entry_line.h"
#include "platform/machine.h"
#include "tests/listing/listing_fixture.h"

namespace corvina::test {
namespace {

using Names = std::vector<std::string>;

// The tests put files and directories on the simulated drives, read a path through the fixture's
// `read` and compare the rows, `first_sortable` and the byte total with what was put there. Drive
// rows and the parent row come first in a listing and keep their order; what the search finds
// comes after them in no fixed order, so `entries` sorts it before comparing. The later fixtures
// change one condition each: another set of drives, a small row capacity, or a drive whose
// directory has gone. In those last cases queued keys answer the program's messages, so the number
// of keys and beeps tells how often it asked.
struct ReadDirectory : ListingFixture {
  explicit ReadDirectory(SimOptions options = drives_options("ACDE")) : ListingFixture(std::move(options)) {}

  // The rows after the drive and parent rows, in name order (DOS returns them in
  // an order of its own).
  Names entries() const {
    Names all = names();
    Names out(all.begin() + view.first_sortable, all.end());
    std::sort(out.begin(), out.end());
    return out;
  }
  // A name that is not in the listing gives the number of rows, one past the last index.
  int row_of(const std::string& name) const {
    const Names all = names();
    return static_cast<int>(std::find(all.begin(), all.end(), name) - all.begin());
  }
};

// Both forms of a row are checked: the text columns and the facts kept beside them. The four
// drives make `first_sortable` 4, with no parent row in the root. The hours cover both turns of
// the 12-hour clock: 14:05 reads 2:05pm and 0:15 reads 12:15am.
TEST_F(ReadDirectory, RootHasDriveRowsFirstAndNoParent) {
  set_local_time(sim.write_file("report.txt", std::string(1234, 'x')), 1991, 3, 7, 14, 5);
  set_local_time(make_dir("docs"), 2003, 12, 25, 0, 15);
  sim.write_file("empty", "");

  ASSERT_EQ(read(), 0);
  EXPECT_EQ(view.first_sortable, 4);
  const Names all = names();
  EXPECT_EQ(Names(all.begin(), all.begin() + 4), (Names{"A", "C", "D", "E"}));
  EXPECT_EQ(entries(), (Names{"DOCS", "EMPTY", "REPORT.TXT"}));
  EXPECT_EQ(view.row_count, 7);
  EXPECT_EQ(totals.listing_bytes, 1234.0);

  // The text fills 46 columns and a zero byte ends it in the 47th, which is why the length is
  // given and the zero is added to the expected string.
  EXPECT_EQ(row_text(row_of("REPORT.TXT"), 47), std::string("  REPORT   TXT     1234  3/07/91  2:05pm ...A ") + '\0');
  const RowFacts& report = listing_facts(row_of("REPORT.TXT"));
  EXPECT_EQ(report.kind, RowKind::file);
  EXPECT_EQ(report.size, 1234u);
  EXPECT_EQ(report.date, dos_date(1991, 3, 7));
  // The low five bits of a DOS time hold the seconds in steps of two, and the row shows none, so
  // they are shifted out before the comparison.
  EXPECT_EQ(report.time >> 5, dos_time(14, 5) >> 5);
  EXPECT_EQ(report.attrib, 0x20);
  EXPECT_EQ(listing_facts(row_of("DOCS")).kind, RowKind::directory);
  EXPECT_EQ(listing_facts(0).kind, RowKind::drive);
  EXPECT_EQ(row_text(row_of("DOCS"), 41), "  DOCS         <DIR>    12/25/03 12:15am ");
  EXPECT_EQ(row_text(row_of("EMPTY"), 23), "  EMPTY" + std::string(15, ' ') + "0");
  EXPECT_EQ(row_text(0, 47), std::string("  A     <DRIVE>") + std::string(31, ' ') + '\0');
}

// The search in a subdirectory also meets the entries for the directory itself and for its parent.
// The first gets no row, the second becomes row 0 ahead of the drives, so the files start at 5.
TEST_F(ReadDirectory, SubdirectoryStartsWithTheParentAndLeavesOutItself) {
  make_dir("docs");
  sim.write_file("docs/a.txt", "abc");
  ASSERT_EQ(read("C:\\DOCS\\*.*"), 0);
  EXPECT_EQ(names(), (Names{"..", "A", "C", "D", "E", "A.TXT"}));
  EXPECT_EQ(view.first_sortable, 5);
  EXPECT_EQ(row_text(0, 47), std::string("  ..           <PARENT>") + std::string(23, ' ') + '\0');
}

// The way up is never lost: a subdirectory's listing has its parent row whatever
// the search finds.
TEST_F(ReadDirectory, ASubdirectoryAlwaysHasItsParentRow) {
  make_dir("docs/inner");
  sim.write_file("docs/a.txt", "abc");
  sim.write_file("docs/b.dat", "abc");
  struct Case {
    const char* pattern;
    Names rows;
  };
  // A row count of one parent and four drives must come out even when the search returns no entry
  // at all, as with the missing directory, so the parent row cannot depend on finding "..".
  const Case cases[] = {
      {"C:\\DOCS\\*.TXT", {"..", "A", "C", "D", "E", "A.TXT"}},  // the pattern hides ".."
      {"C:\\DOCS\\*.XYZ", {"..", "A", "C", "D", "E"}},
      {"C:\\GONE\\*.*", {"..", "A", "C", "D", "E"}},  // the directory is not there
      {"C:\\DOCS\\INNER\\*.*", {"..", "A", "C", "D", "E"}},
      {"C:\\*.TXT", {"A", "C", "D", "E"}},  // the root has none
  };
  for (const Case& c : cases) {
    ASSERT_EQ(read(c.pattern), 0) << c.pattern;
    EXPECT_EQ(names(), c.rows) << c.pattern;
    EXPECT_EQ(view.first_sortable, c.rows[0] == ".." ? 5 : 4) << c.pattern;
  }
  EXPECT_EQ(sim.speaker.beeps, 0) << "a search that finds nothing is no error";
}

// A search without a match is a successful read: the result is 0, and the total stays 0 although
// the directory holds a file.
TEST_F(ReadDirectory, FilespecMatchingNothingGivesTheDriveRowsAlone) {
  sim.write_file("a.txt", "abc");
  ASSERT_EQ(read("C:\\*.XYZ"), 0);
  EXPECT_EQ(names(), (Names{"A", "C", "D", "E"}));
  EXPECT_EQ(view.first_sortable, 4);
  EXPECT_EQ(totals.listing_bytes, 0.0);
}

// The drives are fixed when the base fixture is built, so another set of them needs a fixture of
// its own.
struct ReadDirectoryWithB : ReadDirectory {
  ReadDirectoryWithB() : ReadDirectory(drives_options("ABCDE")) {}
};

TEST_F(ReadDirectoryWithB, DriveBIsListedWhenItCanBeSelected) {
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(names(), (Names{"A", "B", "C", "D", "E"}));
  // Drives are numbered from 0 for A, so 2 is C. Finding out whether B exists means selecting it,
  // which would leave the program on the wrong drive if it were not undone.
  EXPECT_EQ(sim.machine.dos.current_drive(), 2) << "the probe selects the current drive again";
  EXPECT_EQ(drive_b_present(), 1);
}

// The value is the number of the last drive reached, not how many there are: from C or D the run
// goes up to E, which is 4. From A it ends at once, because B is missing, and gives 0.
TEST_F(ReadDirectory, CountDrivesRunsUpwardFromTheCurrentDrive) {
  EXPECT_EQ(count_drives(), 4);
  EXPECT_EQ(drive_b_present(), 0);
  sim.machine.dos.select_drive(3);
  EXPECT_EQ(count_drives(), 4);
  EXPECT_EQ(sim.machine.dos.current_drive(), 3);
  sim.machine.dos.select_drive(0);
  EXPECT_EQ(count_drives(), 0) << "B cannot be selected, so the run from A ends at A";
  EXPECT_EQ(sim.machine.dos.current_drive(), 0);
}

// Each file holds five bytes, so the byte total tells how many of them were read.
struct CapacityStop : ReadDirectory {
  CapacityStop() : ReadDirectory(drives_options("C")) {
    for (const char* name : {"f1", "f2", "f3", "f4", "f5", "f6"}) sim.write_file(name, "12345");
  }
};

// Drive rows A and C, then six files.
TEST_F(CapacityStop, StopsAtExactlyTheCapacityWithOneMessage) {
  // The fixture's constructor has already set the capacity from the size of the block, so a test
  // lowers it here, before the read. Two drive rows leave room for three files, and 3 x 5 gives
  // the 15 bytes.
  program().entry_capacity = 5;
  // The message waits for a key, and this is the one it gets; a second message would find none
  // left.
  sim.keys.push('x');
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(view.row_count, 5);
  EXPECT_EQ(view.first_sortable, 2);
  EXPECT_EQ(sim.speaker.beeps, 1) << "one message";
  EXPECT_EQ(sim.keys.remaining(), 0u);
  EXPECT_EQ(totals.listing_bytes, 15.0) << "the sizes of the rows read";
}

// No key is queued, so the wait for one throws while the message is still on the screen, where its
// text can be read. The view belongs to the fixture and keeps the four rows read before the throw.
TEST_F(CapacityStop, MessageNamesTheTruncation) {
  program().entry_capacity = 4;
  EXPECT_THROW(read(), platform::sim::ScriptExhausted);
  EXPECT_NE(sim.screen().find("Directory listing truncated."), std::string::npos) << sim.screen();
  EXPECT_EQ(view.row_count, 4);
}

// Two drives and six files fill the eight rows exactly. A full listing counts as cut short only
// when there is another entry to place.
TEST_F(CapacityStop, DirectoryThatFitsExactlyGivesNoMessage) {
  program().entry_capacity = 8;
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(view.row_count, 8);
  EXPECT_EQ(sim.speaker.beeps, 0);
}

// The limit holds for the drive rows too: the one row goes to A, C is left out, and the message
// still comes just once.
TEST_F(CapacityStop, CapacityBelowTheDriveRows) {
  program().entry_capacity = 1;
  sim.keys.push('x');
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(names(), (Names{"A"}));
  EXPECT_EQ(sim.speaker.beeps, 1);
}

// A key source that runs a step of the test each time the program waits for a key.
class HookedKeys : public platform::KeySource {
 public:
  // The hook is given the number of the wait, counted from 1.
  std::function<void(int wait)> on_wait;
  std::deque<std::uint16_t> script;
  int waits = 0;
  void collect_waiting(std::deque<platform::Key>&) override {}
  platform::Key wait_key() override {
    // The hook runs before the key is handed over, so what it changes is already in place when the
    // program acts on the answer.
    if (on_wait) on_wait(++waits);
    // An empty script throws, so a dialog that asks once too often ends the test instead of
    // waiting for ever.
    if (script.empty()) throw platform::sim::ScriptExhausted();
    const platform::Key key{script.front(), 0};
    script.pop_front();
    return key;
  }
};

// Drive D stays configured while its directory is renamed away, which is how a drive that is not
// ready is played. The file inside moves with it and is there again after `bring_drive_back`.
struct DriveNotReady : ReadDirectory {
  DriveNotReady() : ReadDirectory(drives_options("CD")) {
    sim.write_file("../D/data.txt", "12345");
    std::filesystem::rename(sim.drive_dir('D'), sim.root / "D-away");
  }
  void bring_drive_back() { std::filesystem::rename(sim.root / "D-away", sim.drive_dir('D')); }
};

// Answering the dialog with Abort gives the caller -17, which it can tell from the 0 of a read
// that found nothing.
TEST_F(DriveNotReady, AbortEndsTheReadWithMinus17) {
  sim.keys.push('a');
  EXPECT_EQ(read("D:\\*.*"), -17);
  EXPECT_EQ(sim.speaker.beeps, 1);
}

// The drives are worked out by the first read of the run, even one that is broken
// off: a drive mapped after it is not listed.
TEST_F(DriveNotReady, DrivesAreWorkedOutByTheFirstReadEvenWhenItIsBrokenOff) {
  sim.keys.push('a');
  ASSERT_EQ(read("D:\\*.*"), -17);
  bring_drive_back();
  std::filesystem::create_directories(sim.drive_dir('E'));
  // The drives of the installed machine are changed in place, so the next read could see E if it
  // looked for drives again.
  platform::machine().dos.configure({{'C', sim.drive_dir('C').string()},
                                     {'D', sim.drive_dir('D').string()},
                                     {'E', sim.drive_dir('E').string()}},
                                    sim.drive_dir('C').string());
  ASSERT_EQ(read(), 0);
  // D is listed although its directory was missing during the first read.
  EXPECT_EQ(names(), (Names{"A", "C", "D"}));
}

// A retry runs into the same error and brings up a new dialog with its own beep. The second answer
// is what ends the read.
TEST_F(DriveNotReady, RetryWhileTheDriveIsMissingAsksAgain) {
  sim.keys.push('r');
  sim.keys.push('a');
  EXPECT_EQ(read("D:\\*.*"), -17);
  EXPECT_EQ(sim.speaker.beeps, 2);
}

// The directory has to come back between the dialog and its answer, which a queue of keys cannot
// do, so this test runs on a machine with its own key source and shares the other host parts with
// the simulation.
TEST_F(DriveNotReady, RetryAfterTheDirectoryIsBackReadsIt) {
  // The same machine, with keys that bring the drive back while the dialog waits.
  HookedKeys keys;
  std::string dialog;
  keys.script = {'r'};
  platform::Machine hooked(platform::HostParts{keys, sim.tty, sim.speaker, sim.clock, sim.printer,
                                               sim.shell, sim.fs});
  keys.on_wait = [&](int) {
    // The screen is copied before the drive is brought back and the key returned, while the dialog
    // is still showing.
    for (int r = 0; r < platform::Video::rows; ++r) dialog += hooked.video.row_text(r) + "\n";
    bring_drive_back();
  };
  hooked.dos.configure({{'C', sim.drive_dir('C').string()}, {'D', (sim.root / "D").string()}},
                       sim.drive_dir('C').string());
  // The handler is taken out before the machines are exchanged and installed again afterwards, so
  // that it is set up on the machine that will run the read.
  restore_critical_handler();
  platform::Machine* previous = platform::install_machine(&hooked);
  install_critical_handler();

  const int result = read("D:\\*.*");
  // The same exchange backwards. It has to happen before the test ends, since `hooked` is a local
  // object and must not stay installed after it is gone.
  restore_critical_handler();
  platform::install_machine(previous);
  install_critical_handler();

  EXPECT_EQ(result, 0);
  EXPECT_NE(dialog.find("Drive not ready"), std::string::npos) << dialog;
  EXPECT_EQ(keys.waits, 1);
  // The rows are still there after the change of machine, and the file shows that the retry read
  // the directory from the start.
  EXPECT_EQ(names(), (Names{"A", "C", "D", "DATA.TXT"}));
}

}  // namespace
}  // namespace corvina::test
