// Where the help file is taken from: the start directory, the remembered path, the
// search through the drives and through a directory tree, and the copy that ships
// with the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "errors/critical.h"
#include "tests/view/help_test_support.h"

namespace corvina::test {
namespace {

namespace fs = std::filesystem;

using HelpSource = HelpTest;

// The subdirectories of a DOS directory in the order DOS lists them.
std::vector<std::string> dos_subdirectories(const std::string& dir) {
  std::vector<std::string> names;
  platform::FindData dta;
  // find_next continues the search that find_first left in dta, so both must work on the same
  // block.
  for (bool more = platform::machine().dos.find_first(dir + "*.*", platform::attr_directory, dta); more;
       more = platform::machine().dos.find_next(dta)) {
    // Asking DOS for directories adds them to the plain files instead of replacing these, so each
    // entry's own attribute is tested. The leading dot drops "." and "..".
    if ((dta.attrib & platform::attr_directory) != 0 && dta.name[0] != '.') names.emplace_back(dta.name);
  }
  return names;
}

// Calls find_help_file directly, without the dialogs that show_help puts around it, so the results
// and the path can be checked on their own.
class TreeSearch : public HelpTest {
 protected:
  // Empties the drive but keeps its own directory, which the simulated machine still maps to C:.
  void clear_drive_c() {
    for (const auto& entry : fs::directory_iterator(sim.drive_dir('C'))) fs::remove_all(entry.path());
  }
  // The path goes in as the directory to start from and comes out as the directory of the file
  // found, with a closing backslash and no file name. It is reset here, so one string can serve
  // several searches.
  HelpSearch search(std::string& path) {
    path = "C:\\";
    return find_help_file(path);
  }
};

// The layouts pin down a depth-first walk that tests a directory after its subdirectories. In the
// first, copies lie in the root, in the first directory and in its DEEP, and DEEP wins. In the
// third, SUB below the first directory beats a copy lying directly in the second, so one subtree
// is finished before its sibling is begun. The last shows that an upper-case host name matches
// too.
TEST_F(TreeSearch, LooksIntoEverySubdirectoryInDosOrderBeforeTheDirectoryItself) {
  // Two sibling directories; which comes first is DOS's listing order.
  fs::create_directories(sim.drive_dir('C') / "ONE");
  fs::create_directories(sim.drive_dir('C') / "TWO");
  const auto order = dos_subdirectories("C:\\");
  ASSERT_EQ(order.size(), 2u);
  const std::string first = order[0], second = order[1];

  struct Layout {
    std::vector<std::string> files;  // help files below C:, host form
    std::string found;
  };
  const std::vector<Layout> layouts = {
      {{"corvina.hlp", first + "/corvina.hlp", first + "/DEEP/corvina.hlp"}, "C:\\" + first + "\\DEEP\\"},
      {{first + "/corvina.hlp", second + "/SUB/corvina.hlp"}, "C:\\" + first + "\\"},
      {{second + "/corvina.hlp", first + "/SUB/corvina.hlp"}, "C:\\" + first + "\\SUB\\"},
      {{"corvina.hlp", second + "/A/B/corvina.hlp"}, "C:\\" + second + "\\A\\B\\"},
      {{"CORVINA.HLP"}, "C:\\"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.found);
    // Without this a copy left from the layout before could be found first.
    clear_drive_c();
    // The names recorded above are used again, so the recreated directories must be listed in the
    // same order as before.
    fs::create_directories(sim.drive_dir('C') / first);
    fs::create_directories(sim.drive_dir('C') / second);
    for (const std::string& f : layout.files) write_help("help\n", f);
    std::string path;
    EXPECT_EQ(search(path), HelpSearch::found);
    EXPECT_EQ(path, layout.found);
  }
}

// The walk goes down to A\B and must take each name off the path again on its way back. The file
// there shares only the extension, which is not enough for a match.
TEST_F(TreeSearch, ReportsNotFoundAndLeavesThePath) {
  fs::create_directories(sim.drive_dir('C') / "A" / "B");
  write_help("not the help\n", "A/B/other.hlp");
  std::string path;
  EXPECT_EQ(search(path), HelpSearch::not_found);
  EXPECT_EQ(path, "C:\\");
}

TEST_F(TreeSearch, FindsAReadOnlyHelpFile) {
  const auto file = sim.write_file("SUB/corvina.hlp", "help\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  std::string path;
  EXPECT_EQ(search(path), HelpSearch::found);
  EXPECT_EQ(path, "C:\\SUB\\");
}

// A directory is entered only when its attribute is exactly the directory bit. LOCKED and ARCHIVED
// both hold a help file, yet the search reports not_found because a further bit is set on each.
TEST_F(TreeSearch, PassesOverDirectoriesWithOtherAttributeBits) {
  write_help("help\n", "LOCKED/corvina.hlp");
  // Taking away every write permission is what makes DOS report the read-only bit.
  fs::permissions(sim.drive_dir('C') / "LOCKED", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  platform::FindData dta;
  // Confirms that the extra bit really is seen. Otherwise a not_found below could have some other
  // cause.
  ASSERT_TRUE(sim.machine.dos.find_first("C:\\LOCKED", platform::attr_directory, dta));
  ASSERT_EQ(dta.attrib, platform::attr_directory | platform::attr_read_only);
  std::string path;
  EXPECT_EQ(search(path), HelpSearch::not_found);

  // The archive bit, where the file system keeps it.
  write_help("help\n", "ARCHIVED/corvina.hlp");
  // The skip leaves the test here, so the checks below run only where the archive bit can be
  // stored.
  if (!sim.machine.dos.set_attributes("C:\\ARCHIVED", platform::attr_archive))
    GTEST_SKIP() << "no extended attributes here for the archive bit";
  ASSERT_TRUE(sim.machine.dos.find_first("C:\\ARCHIVED", platform::attr_directory, dta));
  ASSERT_EQ(dta.attrib, platform::attr_directory | platform::attr_archive);
  EXPECT_EQ(search(path), HelpSearch::not_found);
  // A copy in the root shows that the walk passes over both directories and still ends with the
  // top directory itself.
  write_help("help\n");
  EXPECT_EQ(search(path), HelpSearch::found);
  EXPECT_EQ(path, "C:\\");
}

TEST_F(TreeSearch, KeepsOutOfLinkedDirectories) {
  // Links that lead round in loops, and one to a help file off the drive.
  const fs::path real = sim.drive_dir('C') / "REAL";
  fs::create_directories(real);
  // Relative targets are resolved from REAL, so SELF leads back to REAL and UP to the top of the
  // drive. Following either would never come to an end.
  fs::create_directory_symlink(".", real / "SELF");
  fs::create_directory_symlink("..", real / "UP");
  const fs::path elsewhere = sim.root / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "corvina.hlp") << "help\n";
  fs::create_directory_symlink(elsewhere, real / "LINKED");
  std::string path;
  EXPECT_EQ(search(path), HelpSearch::not_found);

  // The links are still in place, so the path must name REAL itself and not a way round through
  // SELF or UP.
  write_help("help\n", "REAL/corvina.hlp");
  EXPECT_EQ(search(path), HelpSearch::found);
  EXPECT_EQ(path, "C:\\REAL\\");
}

// After Esc the path is back at the starting directory, just as after a search that finds nothing;
// only the result tells the two apart.
TEST_F(TreeSearch, EscWaitingBreaksOffAndOtherKeysAreDropped) {
  write_help("help\n", "A/corvina.hlp");
  sim.keys.push(key::esc, 0, true);
  std::string path;
  EXPECT_EQ(search(path), HelpSearch::broken_off);
  EXPECT_EQ(path, "C:\\");

  sim.keys.push(0x1E61, 0, true);  // "a" is read and dropped; the search goes on
  EXPECT_EQ(search(path), HelpSearch::found);
  // The key was taken out of the queue, so it cannot be read later as the answer to some question.
  EXPECT_EQ(sim.keys.remaining(), 0u);
}

// A drive that fails must be told apart from one that merely has no help file, since the caller
// offers a retry for the first.
TEST_F(TreeSearch, ACriticalErrorOnTheTopDirectoryIsReported) {
  install_critical_handler();
  // Every access below the drive's host directory now fails as if no medium were in the drive.
  sim.fs.fail_paths(sim.drive_dir('C').string(), ENOMEDIUM);
  std::string path;
  EXPECT_EQ(search(path), HelpSearch::critical_error);
  restore_critical_handler();
}

// Start drive 2 is C:, so the start directory becomes C:\WORK. The copy opened there also replaces
// the remembered path. No beep means that no dialog came up.
TEST_F(HelpSource, TheStartDirectoryCopyWinsOverHelpPath) {
  write_help(page({"Start copy"}), "WORK/corvina.hlp");
  write_help(page({"Other copy"}), "OTHER/corvina.hlp");
  program().start_dir = "\\WORK";
  help_path() = "C:\\OTHER\\corvina.hlp";
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "Start copy");
  EXPECT_EQ(help_path(), "C:\\WORK\\corvina.hlp");
  EXPECT_EQ(sim.speaker.beeps, 0);
}

// The fixture's start directory is "\", which already ends in the separator that "\WORK" still
// needs before the file name.
TEST_F(HelpSource, TheRootAsStartDirectoryGetsNoSecondBackslash) {
  write_help(page({"Root copy"}));
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "Root copy");
  EXPECT_EQ(help_path(), "C:\\corvina.hlp");
}

TEST_F(HelpSource, HelpPathServesWhenTheStartDirectoryHasNone) {
  fs::create_directories(sim.drive_dir('C') / "WORK");
  write_help(page({"Other copy"}), "OTHER/corvina.hlp");
  program().start_dir = "\\WORK";
  help_path() = "C:\\OTHER\\corvina.hlp";
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "Other copy");
  EXPECT_EQ(help_path(), "C:\\OTHER\\corvina.hlp");
  EXPECT_EQ(sim.speaker.beeps, 0);
}

// A remembered path that fails leads to the disk error dialog and not to the question about a
// search.
TEST_F(HelpSource, ARememberedFileThatCannotBeOpenedOffersRetryAndAbort) {
  help_path() = "C:\\GONE\\corvina.hlp";
  show_until_keys_run_out();
  SCOPED_TRACE(sim.screen());
  EXPECT_TRUE(screen_shows("****** Disk Error ******"));
  EXPECT_TRUE(screen_shows("File not found"));
  EXPECT_TRUE(screen_shows("Help file not available"));
  EXPECT_TRUE(screen_shows("(R)etry  (A)bort"));
  EXPECT_FALSE(box_shown());

  // The first run ended by an exception with its dialog still up, so the screen is painted afresh
  // before the snapshot.
  fill_screen();
  const auto before = snapshot();
  sim.speaker.beeps = 0;
  // The first failure beeps, "r" opens again and fails with a second beep, and "a" gives up, which
  // must put the screen back.
  sim.keys.push_text("ra");
  show_help();
  EXPECT_EQ(sim.speaker.beeps, 2);  // the open was tried again once
  EXPECT_EQ(snapshot(), before);
}

TEST_F(HelpSource, WithNoCopyKnownTheUserIsAskedBeforeASearch) {
  show_until_keys_run_out();
  EXPECT_TRUE(screen_shows("Help file not in current directory"));
  EXPECT_TRUE(screen_shows("Search drives for help file ?"));
  EXPECT_TRUE(screen_shows("(C)ontinue  (A)bort"));

  fill_screen();
  const auto before = snapshot();
  sim.speaker.beeps = 0;
  // Abort leaves the remembered path empty, so the next call for help asks again.
  sim.keys.push_text("a");
  show_help();
  EXPECT_EQ(sim.speaker.beeps, 1);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(help_path(), "");
}

TEST_F(HelpSource, ASearchThatFindsNothingSaysSo) {
  fs::create_directories(sim.drive_dir('C') / "A" / "B");
  sim.keys.push_text("c");
  show_until_keys_run_out();
  SCOPED_TRACE(sim.screen());
  EXPECT_TRUE(screen_shows("File not found"));
  EXPECT_TRUE(screen_shows("Help file not available"));
  EXPECT_TRUE(screen_shows("Press any key to continue"));

  fill_screen();
  const auto before = snapshot();
  // "c" starts the search and "x" answers "Press any key to continue".
  sim.keys.push_text("cx");
  show_help();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(help_path(), "");
}

TEST_F(HelpSource, ASearchFindsTheFileAndItIsRememberedForTheRun) {
  fs::create_directories(sim.drive_dir('C') / "WORK");
  write_help(page({"Found copy"}), "TOOLS/HELP/corvina.hlp");
  program().start_dir = "\\WORK";
  sim.keys.push_text("c");
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "Found copy");
  EXPECT_EQ(help_path(), "C:\\TOOLS\\HELP\\corvina.hlp");

  sim.speaker.beeps = 0;
  // Esc closes the help box; with the path remembered, no key is needed for a question.
  push({key::esc});
  show_help();
  EXPECT_EQ(sim.speaker.beeps, 0);  // no question the second time
}

// The start directory has no copy, but its parent does, so a search that ran would find one. Esc
// is taken before the drive is entered, and no "File not found" dialog follows.
TEST_F(HelpSource, EscTypedBeforeADrivesSearchEndsTheHelpSilently) {
  write_help(page({"Not reached"}), "TOOLS/corvina.hlp");
  program().start_dir = "\\TOOLS\\NONE";
  fs::create_directories(sim.drive_dir('C') / "TOOLS" / "NONE");
  const auto before = snapshot();
  sim.keys.push_text("c");
  sim.keys.push(key::esc, 0, true);
  show_help();
  EXPECT_EQ(sim.speaker.beeps, 1);  // the question only
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(help_path(), "");
}

// Here Esc arrives one step later than in the test before. The key ahead of it uses up the check
// made before the drive, so the walk itself is broken off, and that does end in a message.
TEST_F(HelpSource, EscInsideADirectorySearchEndsWithHelpNotAvailable) {
  write_help(page({"Not reached"}), "TOOLS/corvina.hlp");
  program().start_dir = "\\TOOLS\\NONE";
  fs::create_directories(sim.drive_dir('C') / "TOOLS" / "NONE");
  sim.keys.push_text("c");
  sim.keys.push(0x1E61, 0, true);  // dropped before the drive's search
  sim.keys.push(key::esc, 0, true);  // seen in the first directory searched
  show_until_keys_run_out();
  SCOPED_TRACE(sim.screen());
  EXPECT_TRUE(screen_shows("File not found"));
  EXPECT_TRUE(screen_shows("Help file not available"));
  EXPECT_EQ(help_path(), "");
}

platform::sim::SimOptions three_drives() {
  platform::sim::SimOptions options;
  options.drives = "CDE";
  return options;
}

// write_help writes below drive C's directory, so these tests reach the other drives with paths
// such as "../E/corvina.hlp".
class DriveSearch : public HelpTest {
 protected:
  DriveSearch() : HelpTest(three_drives()) {}
};

// The copy on D: lies deeper than the one on E: and still wins, because a drive is searched
// completely before the next one is tried.
TEST_F(DriveSearch, DrivesAreSearchedFromCUpward) {
  write_help(page({"On E"}), "../E/corvina.hlp");
  write_help(page({"On D"}), "../D/X/corvina.hlp");
  fs::create_directories(sim.drive_dir('C') / "WORK");
  program().start_dir = "\\WORK";
  sim.keys.push_text("c");
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "On D");
  EXPECT_EQ(help_path(), "D:\\X\\corvina.hlp");
}

TEST_F(DriveSearch, ADriveThatIsNotReadyOffersRetryAbortContinue) {
  install_critical_handler();
  write_help(page({"On E"}), "../E/corvina.hlp");
  fs::create_directories(sim.drive_dir('C') / "WORK");
  program().start_dir = "\\WORK";
  sim.fs.fail_paths(sim.drive_dir('D').string(), ENOMEDIUM);

  sim.keys.push_text("c");
  show_until_keys_run_out();
  SCOPED_TRACE(sim.screen());
  EXPECT_TRUE(screen_shows("Drive not ready"));
  EXPECT_TRUE(screen_shows("(R)etry  (A)bort  (C)ontinue"));

  // Retry asks again, Continue goes on to E:.
  sim.speaker.beeps = 0;
  // Three beeps: the question answered by "c", the drive dialog answered by "r", and the same
  // dialog again, answered by "c".
  sim.keys.push_text("crc");
  show_until_keys_run_out();
  EXPECT_EQ(sim.speaker.beeps, 3);
  EXPECT_EQ(first_line(), "On E");

  // Abort ends the help.
  help_path().clear();
  fill_screen();
  const auto before = snapshot();
  sim.keys.push_text("ca");
  show_help();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(help_path(), "");
  restore_critical_handler();
}

// Start drive 3 is D:, which fails when the start directory is looked at. That must neither raise
// the drive dialog nor leave an error for a later take_critical_error to pick up.
TEST_F(DriveSearch, AStartDriveThatIsNotReadyLeavesNoErrorRecordedBehind) {
  install_critical_handler();
  sim.fs.fail_paths(sim.drive_dir('D').string(), ENOMEDIUM);
  program().start_drive = 3;
  sim.keys.push_text("a");
  show_help();
  EXPECT_EQ(sim.speaker.beeps, 1);  // only the question
  EXPECT_EQ(take_critical_error(), 0);
  restore_critical_handler();
}

// The copy that ships with the program lies outside every drive, as an installed
// one does under most drive maps.
TEST_F(DriveSearch, TheShippedCopyIsReadWhereverItLiesAfterTheStartDirectorysCopy) {
  const fs::path share = sim.root / "share";
  write_help(page({"Shipped copy"}), "../share/corvina.hlp");
  shipped_help_file() = (share / "corvina.hlp").string();
  fs::create_directories(sim.drive_dir('C') / "WORK");
  program().start_dir = "\\WORK";
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "Shipped copy");
  EXPECT_EQ(sim.speaker.beeps, 0);  // no question, no search
  // Unlike a copy found by searching, the shipped one is not stored as the remembered path.
  EXPECT_EQ(help_path(), "");

  write_help(page({"Start copy"}), "WORK/corvina.hlp");
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "Start copy");
}

TEST_F(DriveSearch, AShippedCopyThatHasGoneMissingLeavesTheRememberedCopyAndTheSearch) {
  const fs::path share = sim.root / "share";
  fs::create_directories(share / "a-directory");
  // Opening a FIFO for reading blocks until a writer appears, so a help that simply tried to open
  // it would hang here.
  ASSERT_EQ(::mkfifo((share / "a-fifo").c_str(), 0600), 0);
  write_help(page({"Found copy"}), "../E/TOOLS/corvina.hlp");
  for (const char* gone : {"no-such-file", "a-directory", "a-fifo"}) {
    SCOPED_TRACE(gone);
    shipped_help_file() = (share / gone).string();
    // The round before remembered the copy on E:, so the path is cleared to force the question and
    // the search again.
    help_path().clear();
    sim.speaker.beeps = 0;
    sim.keys.push_text("c");  // the search, after the question
    show_until_keys_run_out();
    EXPECT_EQ(first_line(), "Found copy");
    EXPECT_EQ(sim.speaker.beeps, 1);
    EXPECT_EQ(help_path(), "E:\\TOOLS\\corvina.hlp");

    sim.speaker.beeps = 0;
    show_until_keys_run_out();  // the copy found is remembered
    EXPECT_EQ(first_line(), "Found copy");
    EXPECT_EQ(sim.speaker.beeps, 0);
  }
}

}  // namespace
}  // namespace corvina::test
