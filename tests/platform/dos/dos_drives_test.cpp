// Drives and current directories: the drive map, selecting drives, each drive's
// own directory, the host working directory that follows it, and the root as a
// boundary.
#include <unistd.h>

#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

using testing::CriticalLog;

// A failed getcwd, such as ENOENT in a removed directory or a path too long for the 4096 bytes,
// gives an empty string, so a comparison with a real path then fails visibly.
std::string process_directory() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// Entries are compared by index, so the order of the map counts as well as its contents: D before
// A in the setting stays D before A in the map.
TEST(DriveMap, ParsesLetterPathPairsWithDefaults) {
  struct Case {
    const char* setting;
    const char* home;
    DriveMap expected;
  };
  // With a null or empty setting, or one with no usable entry, the map is C at the root plus D at
  // home. D is left out when home is null or is the root itself. Otherwise just the usable entries
  // count: in "C=/srv/;C=/other;;junk;1=/x;D=" the first C wins, its trailing slash goes, and the
  // blank, unlettered, digit and pathless pieces are dropped. A lower-case letter is raised, and
  // "~" needs a home, so "E=~/work" with a null home yields no E.
  const Case cases[] = {
      {nullptr, "/home/ann", {{'C', "/"}, {'D', "/home/ann"}}},
      {"", "/home/ann/", {{'C', "/"}, {'D', "/home/ann"}}},
      {nullptr, "/", {{'C', "/"}}},
      {nullptr, nullptr, {{'C', "/"}}},
      {"C=/;D=/home/ann;A=/media/floppy", "/x", {{'C', "/"}, {'D', "/home/ann"}, {'A', "/media/floppy"}}},
      {"e=~/work;f=~", "/home/ann", {{'E', "/home/ann/work"}, {'F', "/home/ann"}}},
      {"E=~/work;C=/", nullptr, {{'C', "/"}}},
      {"C=/srv/;C=/other;;junk;1=/x;D=", "/h", {{'C', "/srv"}}},
      {"nothing useful", "/home/ann", {{'C', "/"}, {'D', "/home/ann"}}},
  };
  for (const Case& c : cases) {
    const DriveMap map = parse_drive_map(c.setting, c.home);
    // The size is asserted, not expected, because the loop below indexes both vectors up to
    // map.size().
    ASSERT_EQ(map.size(), c.expected.size()) << (c.setting ? c.setting : "(unset)");
    for (std::size_t i = 0; i < map.size(); ++i) {
      EXPECT_EQ(map[i].letter, c.expected[i].letter) << (c.setting ? c.setting : "(unset)");
      EXPECT_EQ(map[i].host_root, c.expected[i].host_root) << (c.setting ? c.setting : "(unset)");
    }
  }
}

// A function builds the options because they have to be ready before the base class constructor
// runs.
sim::SimOptions three_drives() {
  sim::SimOptions options;
  options.drives = "CDE";
  return options;
}

// Three drives, so that a test can have a current drive, a second one to switch to and a third
// that stays untouched.
class DosDriveTest : public testing::DosTest {
 protected:
  DosDriveTest() : DosTest(three_drives()) {}
};

// Two numberings are in play: select_drive and current_drive count from A as 0, so C is 2, while
// current_directory counts from A as 1 and keeps 0 for the current drive.
TEST_F(DosDriveTest, SelectingAnUnmappedDriveLeavesTheCurrentOne) {
  EXPECT_EQ(dos.current_drive(), 2);
  // The result is not the number of mapped drives, which is three here. It equals the position of
  // the last one, E, counted from A as 1.
  EXPECT_EQ(dos.select_drive(3), 5);
  EXPECT_EQ(dos.current_drive(), 3);
  dos.select_drive(1);   // B is not mapped
  EXPECT_EQ(dos.current_drive(), 3);
  dos.select_drive(25);  // nor Z
  EXPECT_EQ(dos.current_drive(), 3);
  // A number below the range is ignored like an unmapped letter; the drive stays D from the
  // earlier selection.
  dos.select_drive(-1);
  EXPECT_EQ(dos.current_drive(), 3);
  std::string dir;
  EXPECT_FALSE(dos.current_directory(2, dir));  // B
  EXPECT_EQ(error(), dos_invalid_drive);
}

TEST_F(DosDriveTest, EachDriveKeepsItsOwnDirectoryAndTheHostFollowsTheCurrentOne) {
  // The host names are lower case while the DOS calls use upper case, so the lookup has to match
  // without regard to case.
  testing::fs::create_directories(host("docs/letters"));
  testing::fs::create_directories(host("src", 'D'));
  ASSERT_TRUE(dos.change_directory("DOCS\\LETTERS"));
  ASSERT_TRUE(dos.change_directory("D:\\SRC"));  // D's directory; C stays current
  std::string dir;
  // The answer has neither drive letter nor leading backslash, which is why a drive at its root
  // gives an empty string, as E does below.
  ASSERT_TRUE(dos.current_directory(0, dir));
  EXPECT_EQ(dir, "DOCS\\LETTERS");
  ASSERT_TRUE(dos.current_directory(4, dir));
  EXPECT_EQ(dir, "SRC");
  ASSERT_TRUE(dos.current_directory(5, dir));
  EXPECT_EQ(dir, "");
  // Changing D's directory did not move the process, since C is current. canonical resolves
  // symbolic links in the expected path because getcwd reports a resolved one.
  EXPECT_EQ(testing::fs::path(process_directory()), testing::fs::canonical(host("docs/letters")));

  // Selecting a drive moves the host process into the directory that drive had remembered, here
  // the one set by "D:\SRC" while C was current.
  dos.select_drive(3);
  EXPECT_EQ(testing::fs::path(process_directory()), testing::fs::canonical(host("src", 'D')));
  EXPECT_EQ(testing::fs::path(dos.host_current_directory()), testing::fs::canonical(host("src", 'D')));
  // Relative names now start in D:\SRC; C: with no path means C's own directory.
  make_file("src/here.txt", "d", 'D');
  EXPECT_EQ(read_through_dos("HERE.TXT"), "d");
  make_file("docs/letters/there.txt", "c");
  EXPECT_EQ(read_through_dos("C:THERE.TXT"), "c");
  // D is current, so this moves C alone, from DOCS\LETTERS up to DOCS. C is then asked for as 3,
  // in the numbering that starts with A as 1.
  ASSERT_TRUE(dos.change_directory("C:.."));
  ASSERT_TRUE(dos.current_directory(3, dir));
  EXPECT_EQ(dir, "DOCS");
}

TEST_F(DosDriveTest, AHostDirectoryIsNamedInDosFormWithoutMovingAnywhere) {
  testing::fs::create_directories(host("docs/Long Folder Name"));
  testing::fs::create_directories(host("tools", 'E'));
  std::string named;
  ASSERT_TRUE(dos.dos_directory_of(host("docs/Long Folder Name").string(), named));
  // rfind with position 0 is a starts-with test. Just the front of the generated short name is
  // checked, because the characters after "~" are not fixed here.
  EXPECT_EQ(named.rfind("C:\\DOCS\\LONG~", 0), 0u) << named;
  ASSERT_TRUE(dos.dos_directory_of(host("tools", 'E').string(), named));
  EXPECT_EQ(named, "E:\\TOOLS");
  // A drive root is written with its backslash, "D:\", unlike the empty string current_directory
  // gives for the same place.
  ASSERT_TRUE(dos.dos_directory_of(sim.drive_dir('D').string(), named));
  EXPECT_EQ(named, "D:\\");
  // Both failures come from the path itself: the first lies under none of the mapped roots, the
  // second lies on C but does not exist.
  EXPECT_FALSE(dos.dos_directory_of((sim.root / "elsewhere").string(), named));
  EXPECT_FALSE(dos.dos_directory_of(host("docs/missing").string(), named));

  // Nothing moved: still C:\ everywhere, and the name leads back to the folder.
  EXPECT_EQ(dos.current_drive(), 2);
  std::string dir;
  // E was named twice removed from any selection: asking for E:\TOOLS must not have become E's
  // current directory.
  ASSERT_TRUE(dos.current_directory(5, dir));
  EXPECT_EQ(dir, "");
  // The name is fetched again because the string has since been passed to two failing calls, whose
  // effect on it is not pinned down.
  ASSERT_TRUE(dos.dos_directory_of(host("docs/Long Folder Name").string(), named));
  ASSERT_TRUE(dos.change_directory(named));
  EXPECT_EQ(testing::fs::path(process_directory()), testing::fs::canonical(host("docs/Long Folder Name")));
}

TEST_F(DosDriveTest, DotDotAtARootStaysThereAndNoPathLeavesTheDrive) {
  // This file sits beside the drive directories in the host tree, so one ".." too many in a host
  // path would reach it.
  const testing::fs::path outside = sim.root / "outside.txt";
  { std::ofstream(outside) << "secret"; }
  make_file("inside.txt", "ok");
  ASSERT_TRUE(dos.change_directory(".."));
  std::string dir;
  ASSERT_TRUE(dos.current_directory(0, dir));
  EXPECT_EQ(dir, "");
  // Extra ".." steps are absorbed at the root and the call still succeeds; it is not an error to
  // ask for more levels than there are.
  ASSERT_TRUE(dos.change_directory("\\..\\..\\.."));
  ASSERT_TRUE(dos.current_directory(0, dir));
  EXPECT_EQ(dir, "");
  // With ".." absorbed at the root, "..\OUTSIDE.TXT" means C:\OUTSIDE.TXT, which does not exist.
  // "..\..\C\INSIDE.TXT" means C:\C\INSIDE.TXT, so it does not find the real file by way of the
  // host's directory for C. Each path is tried for reading and for deletion.
  for (const char* path : {"..\\OUTSIDE.TXT", "\\..\\OUTSIDE.TXT", "..\\..\\C\\INSIDE.TXT", "D:..\\OUTSIDE.TXT"}) {
    EXPECT_LT(dos.open(path, open_read), 0) << path;
    EXPECT_FALSE(dos.remove_file(path)) << path;
  }
  // The same clamping makes this C:\INSIDE.TXT, which proves that the failures above came from
  // missing files and not from a ban on "..".
  EXPECT_EQ(read_through_dos("..\\..\\INSIDE.TXT"), "ok");
  EXPECT_EQ(find_all("..\\*.*"), (std::vector<std::string>{"INSIDE.TXT"}));
  // Checked on the host because a deletion that got through could still have returned false.
  EXPECT_TRUE(testing::fs::exists(outside));
}

// A rename between two mapped drives is refused rather than carried out as a copy and a delete, so
// the file must still be on C and must not have appeared on D.
TEST_F(DosDriveTest, RenameStaysOnItsDrive) {
  make_file("a.txt", "a");
  EXPECT_FALSE(dos.rename("A.TXT", "D:\\A.TXT"));
  EXPECT_EQ(error(), dos_not_same_device);
  EXPECT_TRUE(testing::fs::exists(host("a.txt")));
  EXPECT_FALSE(testing::fs::exists(host("a.txt", 'D')));
}

// The limit counts the path without drive letter and leading backslash, the same form
// current_directory returns.
TEST_F(DosDriveTest, ADirectoryIsAtMost63Characters) {
  std::string dos_path;
  std::string host_path;
  // Each name, such as LEVEL0XY, has eight characters and needs no short name. All eight levels
  // make 8 * 8 + 7 = 71 characters, over the limit, while seven make 62.
  for (int level = 0; level < 8; ++level) {
    const std::string name = "LEVEL" + std::to_string(level) + "XY";
    dos_path += (level ? "\\" : "") + name;
    host_path += (level ? "/" : "") + name;
  }
  testing::fs::create_directories(host(host_path));
  // Seven levels of eight characters and six backslashes: 62 characters.
  ASSERT_TRUE(dos.change_directory(dos_path.substr(0, 62)));
  // The directory exists on the host, so length alone causes the refusal. The old current
  // directory has to survive it.
  EXPECT_FALSE(dos.change_directory(dos_path));
  EXPECT_EQ(error(), dos_path_not_found);
  std::string dir;
  ASSERT_TRUE(dos.current_directory(0, dir));
  EXPECT_EQ(dir, dos_path.substr(0, 62));

  // A host directory deeper than that starts at its deepest expressible ancestor.
  ASSERT_TRUE(dos.enter_host_directory(host(host_path).string()));
  // Entering succeeded, yet the current directory is the seventh level and not the eighth that was
  // asked for; a caller that needs the exact place has to compare.
  ASSERT_TRUE(dos.current_directory(0, dir));
  EXPECT_EQ(dir, dos_path.substr(0, 62));
}

// F's root lies inside C's, so the same host directory could be written on either drive. The
// longer root wins, giving a path relative to nest.
TEST_F(DosDriveTest, HostDirectoriesAreExpressedOnTheDriveWithTheLongestRoot) {
  testing::fs::create_directories(host("nest/My Documents/deeper"));
  DriveMap map{{'C', sim.drive_dir('C').string()}, {'F', host("nest").string()}};
  // configure takes the map and the host directory to start in, and picks the current drive from
  // that directory: F, which is 5 counting from A as 0.
  dos.configure(map, host("nest/My Documents/deeper").string());
  EXPECT_EQ(dos.current_drive(), 5);
  std::string dir;
  ASSERT_TRUE(dos.current_directory(0, dir));
  // The short name of "My Documents" is eight characters long: "MYDO~" and three more that are
  // left unchecked. The rest of the path therefore starts at position 8.
  EXPECT_EQ(dir.substr(0, 5), "MYDO~");
  EXPECT_EQ(dir.substr(8), "\\DEEPER");
  EXPECT_EQ(testing::fs::path(process_directory()), testing::fs::canonical(host("nest/My Documents/deeper")));

  // The dots are resolved before a drive is chosen: "/./My Documents/../" comes back to nest
  // itself, the root of F, so the directory is empty.
  EXPECT_TRUE(dos.enter_host_directory(host("nest").string() + "/./My Documents/../"));
  EXPECT_EQ(dos.current_drive(), 5);
  ASSERT_TRUE(dos.current_directory(0, dir));
  EXPECT_EQ(dir, "");
  EXPECT_TRUE(dos.enter_host_directory(sim.drive_dir('C').string()));
  EXPECT_EQ(dos.current_drive(), 2);
  // A refused directory must leave the current drive alone, unlike configure below, which has to
  // start somewhere.
  EXPECT_FALSE(dos.enter_host_directory(sim.root.string()));  // outside every drive
  EXPECT_EQ(dos.current_drive(), 2);

  // Started outside every drive: the root of C.
  dos.configure(map, sim.root.string());
  EXPECT_EQ(dos.current_drive(), 2);
  ASSERT_TRUE(dos.current_directory(0, dir));
  EXPECT_EQ(dir, "");
}

// Removing a/b takes c with it, so two levels are gone and the nearest one still standing is A.
TEST_F(DosDriveTest, ACurrentDirectoryRemovedOnTheHostGivesWayToItsParent) {
  testing::fs::create_directories(host("a/b/c"));
  ASSERT_TRUE(dos.change_directory("A\\B\\C"));
  testing::fs::remove_all(host("a/b"));
  std::string dir;
  // This query is what finds the loss, so it has to come before the check of the process
  // directory. Until then the process sits in a deleted directory, where getcwd fails.
  ASSERT_TRUE(dos.current_directory(0, dir));
  EXPECT_EQ(dir, "A");
  EXPECT_EQ(testing::fs::path(process_directory()), testing::fs::canonical(host("a")));
}

// Here the drive's own root is gone, so there is no parent to fall back to, as there is for a lost
// subdirectory. Each call must say not ready, not path or file not found.
TEST_F(DosDriveTest, ADriveWithoutItsDirectoryIsNotReadyUntilItComesBack) {
  testing::fs::remove_all(sim.drive_dir('E'));
  dos.select_drive(4);  // selecting it works
  EXPECT_EQ(dos.current_drive(), 4);
  std::string dir;
  EXPECT_FALSE(dos.current_directory(0, dir));
  EXPECT_EQ(error(), dos_drive_not_ready);
  // The handler was asked once for the one failed call, and selecting the drive asked nothing. The
  // drive in its record counts from A as 0, so E is 4.
  ASSERT_EQ(CriticalLog::seen.size(), 1u);
  EXPECT_EQ(CriticalLog::seen[0].error, dos_drive_not_ready);
  EXPECT_EQ(CriticalLog::seen[0].drive, 4);
  FindData dta;
  EXPECT_FALSE(dos.find_first("*.*", 0x37, dta));
  EXPECT_EQ(error(), dos_drive_not_ready);
  EXPECT_LT(dos.create("NEW.TXT", 0), 0);
  EXPECT_EQ(error(), dos_drive_not_ready);
  // back() is the record of the create just above; the handler is told that the failed call was a
  // writing one.
  EXPECT_TRUE(CriticalLog::seen.back().writing);
  DiskFree space;
  EXPECT_FALSE(dos.disk_free(0, space));
  EXPECT_EQ(error(), dos_drive_not_ready);

  // Retry after the medium is back: the same call succeeds.
  CriticalLog::seen.clear();
  testing::fs::create_directory(sim.drive_dir('E'));
  // With the directory there again the call works without a new selection. It adds nothing to the
  // log, which the count of 1 at the end relies on.
  EXPECT_TRUE(dos.current_directory(0, dir));
  testing::fs::remove_all(sim.drive_dir('E'));
  CriticalLog::retries = 1;
  // The hook restores the directory between the handler's answer and the second attempt, like a
  // disk put back before pressing Retry. Without it the retry would meet the same fault.
  CriticalLog::before_retry = [&] { testing::fs::create_directory(sim.drive_dir('E')); };
  EXPECT_TRUE(dos.current_directory(0, dir));
  EXPECT_EQ(CriticalLog::seen.size(), 1u);
}

// The drive directory still exists in this test; the host error alone has to be recognised as a
// missing medium.
TEST_F(DosDriveTest, AMissingMediumFromTheHostIsNotReadyToo) {
  for (int host_error : {ENOMEDIUM, ENXIO}) {
    // Cleared for each host error, so that the count of 1 below belongs to this pass.
    CriticalLog::seen.clear();
    sim.fs.fail_paths(sim.drive_dir('D').string(), host_error);
    std::string dir;
    EXPECT_FALSE(dos.current_directory(4, dir));
    EXPECT_EQ(error(), dos_drive_not_ready);
    EXPECT_EQ(CriticalLog::seen.size(), 1u);
    sim.fs.clear();
    // Once the fault is lifted the drive answers again, so the not-ready state is not remembered
    // between calls.
    EXPECT_TRUE(dos.current_directory(4, dir));
  }
}

TEST_F(DosDriveTest, WithoutAnInstalledHandlerACriticalConditionFailsTheCall) {
  // Setting null does not leave an empty vector: critical_vector then returns a callable handler
  // whose answer is fail. Code that saves and chains the old vector can therefore call it without
  // a null check.
  dos.set_critical_vector(nullptr);
  const CriticalHandler fallback = dos.critical_vector();
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback(CriticalError{}), CriticalAction::fail);
  testing::fs::remove_all(sim.drive_dir('E'));
  std::string dir;
  // The built-in handler answers fail, so the call returns with the error instead of waiting or
  // repeating.
  EXPECT_FALSE(dos.current_directory(5, dir));
  EXPECT_EQ(error(), dos_drive_not_ready);
  EXPECT_EQ(dos.extended_error().locus, 2);  // a block device
  // Installing and restoring the vector.
  dos.set_critical_vector(&CriticalLog::handler);
  EXPECT_EQ(dos.critical_vector(), &CriticalLog::handler);
  // The fallback obtained earlier can be installed like any other handler, so a program can put
  // back exactly what it found.
  dos.set_critical_vector(fallback);
  EXPECT_EQ(dos.critical_vector(), fallback);
}

TEST_F(DosDriveTest, VersionAndFreeSpace) {
  EXPECT_EQ(dos.version_major(), 5);
  EXPECT_EQ(dos.version_minor(), 0);
  DiskFree space;
  // Drive 4 is D here, since disk_free counts from A as 1 like current_directory.
  ASSERT_TRUE(dos.disk_free(4, space));
  struct statvfs vfs;
  ASSERT_EQ(::statvfs(sim.drive_dir('D').c_str(), &vfs), 0);
  const std::uint64_t cluster = space.sectors_per_cluster * space.bytes_per_sector;
  // The cluster size is free to differ from the host's block size; what must agree exactly is the
  // product, the size of the file system in bytes.
  EXPECT_EQ(cluster * space.total_clusters, static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize);
  // A file system of 65535 blocks or fewer could not show a cut to 16 bits, so the check is made
  // just on larger ones.
  if (vfs.f_blocks > 0xFFFF) {
    EXPECT_GT(space.total_clusters, 0xFFFFu);  // not cut to 16 bits
  }
  // Available can be less than free, because a host file system may hold back blocks for the
  // superuser, and neither can exceed the total.
  EXPECT_LE(space.available_clusters, space.free_clusters);
  EXPECT_LE(space.free_clusters, space.total_clusters);
  // An unmapped letter is an invalid drive, a different error from a mapped drive whose directory
  // is missing.
  EXPECT_FALSE(dos.disk_free(2, space));  // B
  EXPECT_EQ(error(), dos_invalid_drive);
}

}  // namespace
}  // namespace corvina::platform
