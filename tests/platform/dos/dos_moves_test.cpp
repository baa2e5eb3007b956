// The layer's calls for the file operations: whether two paths reach the same file,
// and a move by renaming within one file system.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos_attributes.h"
#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

namespace fs = testing::fs;

// The fixture gives the simulated machine two drives, C and D, so that a test can map D onto a
// folder that C reaches too.
class DosMovesTest : public testing::DosTest {
 protected:
  DosMovesTest() : DosTest(two_drives()) {}
  // Static because it runs to build the base class's argument, before this object is constructed.
  static sim::SimOptions two_drives() {
    sim::SimOptions options;
    options.drives = "CD";
    return options;
  }
  // The call has two results: its return value says whether both paths could be looked up, and
  // answer whether they meet in one file. Expecting the first here keeps a failed lookup from
  // passing as "different" in an EXPECT_FALSE.
  bool same(std::string_view a, std::string_view b) {
    bool answer = false;
    EXPECT_TRUE(dos.same_file(a, b, answer)) << a << " and " << b;
    return answer;
  }
};

TEST_F(DosMovesTest, EveryWayToReachAFileIsTheSameFile) {
  make_file("sub/a.txt", "a");
  make_file("sub/b.txt", "b");
  // The hard link is a second name for one inode and the symbolic link a second path to the
  // folder, so comparing path text could not give the answers expected below.
  fs::create_hard_link(host("sub/a.txt"), host("sub/hard.txt"));
  fs::create_directory_symlink(host("sub"), host("linked"));
  ASSERT_TRUE(dos.change_directory("SUB"));
  EXPECT_TRUE(same("A.TXT", ".\\A.TXT"));
  EXPECT_TRUE(same("A.TXT", "..\\SUB\\A.TXT"));
  EXPECT_TRUE(same("A.TXT", "C:\\LINKED\\A.TXT"));
  EXPECT_TRUE(same("A.TXT", "HARD.TXT"));
  EXPECT_TRUE(same(".", "C:\\LINKED"));
  // The counter-check: both files lie in the same folder, so sharing a directory is not enough.
  EXPECT_FALSE(same("A.TXT", "B.TXT"));
  // Another drive mapped to the same folder.
  dos.configure({{'C', sim.drive_dir('C').string()}, {'D', host("sub").string()}}, host("sub").string());
  // D's root is now C's SUB folder, so the two paths differ in drive and depth yet end at one
  // inode.
  EXPECT_TRUE(same("C:\\SUB\\A.TXT", "D:\\A.TXT"));
  EXPECT_TRUE(same("C:\\SUB", "D:\\"));
  bool answer = true;
  // A path that does not exist makes the call fail; it is not reported as two different files.
  EXPECT_FALSE(dos.same_file("A.TXT", "NONE.TXT", answer));
  EXPECT_EQ(error(), dos_file_not_found);
}

TEST_F(DosMovesTest, AMoveRenamesWithoutCopyingAndGivesOnlyA) {
  make_file("Quarterly Report.txt", "long");
  make_file("out/keep.txt", "keep");
  const std::time_t when = testing::local_time(2001, 2, 3, 4, 5, 6);
  // The two entries are access and modification time. A date long past shows whether the file was
  // written anew, since a copy would carry the present time unless it was set back.
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host("Quarterly Report.txt").c_str(), times, 0), 0);
  struct stat before;
  ASSERT_EQ(::stat(host("Quarterly Report.txt").c_str(), &before), 0);
  const std::string alias = dos_text(alias_form("Quarterly Report.txt", 1));
  find_all("*.*");
  // Hidden and system are set only where the host can store extended attributes. The expectation
  // after the move, archive alone, holds either way.
  if (drive_keeps_xattrs()) {
    ASSERT_TRUE(dos.set_attributes(alias, attr_hidden | attr_system | attr_archive));
  }
  // The target repeats the source's alias, which is what keeps the long host name. The second move
  // below asks for REPORT.TXT and gets the lower-case report.txt.
  ASSERT_TRUE(dos.move_file(alias, "OUT\\" + alias, false));
  const fs::path moved = host("out/Quarterly Report.txt");
  ASSERT_TRUE(fs::exists(moved)) << "the long host name stays";
  EXPECT_FALSE(fs::exists(host("Quarterly Report.txt")));
  EXPECT_EQ(read_host(moved), "long");
  struct stat st;
  ASSERT_EQ(::stat(moved.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, when);
  EXPECT_EQ(st.st_ino, before.st_ino) << "no data was copied";
  std::uint8_t attrs = 0;
  ASSERT_TRUE(dos.get_attributes("OUT\\" + alias, attrs));
  EXPECT_EQ(attrs, attr_archive);
  // The moved file is what the new name shows: it can be moved on at once.
  EXPECT_TRUE(dos.move_file("OUT\\" + alias, "OUT\\REPORT.TXT", false));
  EXPECT_EQ(read_host(host("out/report.txt")), "long");
}

TEST_F(DosMovesTest, AnExistingTargetIsReplacedOnlyWhereACopyWouldReplaceIt) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    bool replace;
    int error;  // 0: the move is made
  };
  // Each setup changes freshly made files. A read-only source is refused with dos_not_same_device,
  // the same error as a move between file systems, even where replacing is allowed.
  const Case cases[] = {
      {"replacing it", [] {}, true, 0},
      {"not asked to replace it", [] {}, false, dos_access_denied},
      {"a read-only target", [&] { fs::permissions(host("t/target.txt"), fs::perms(0444)); }, true,
       dos_access_denied},
      {"a directory in its place", [&] {
         fs::remove(host("t/target.txt"));
         fs::create_directory(host("t/target.txt"));
       }, true, dos_access_denied},
      {"a read-only source", [&] { fs::permissions(host("source.txt"), fs::perms(0444)); }, true,
       dos_not_same_device},
  };
  for (const Case& c : cases) {
    // The whole folder goes because a round can leave a read-only file or a directory under the
    // target's name. The source may be missing after a successful move, or read-only, so its mode
    // is reset only if it exists.
    fs::remove_all(host("t"));
    if (fs::exists(host("source.txt"))) fs::permissions(host("source.txt"), fs::perms(0644));
    make_file("source.txt", "new");
    make_file("t/target.txt", "old");
    c.setup();
    // Listed after setup, because setup may have put something else under a name. The mount tests
    // show a file replaced since its last listing being refused as not found, which would hide the
    // error wanted here.
    find_all("*.*");
    find_all("T\\*.*");
    const bool moved = dos.move_file("SOURCE.TXT", "T\\TARGET.TXT", c.replace);
    EXPECT_EQ(moved, c.error == 0) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(read_host(host("t/target.txt")), "new") << c.what;
      EXPECT_FALSE(fs::exists(host("source.txt"))) << c.what;
      continue;
    }
    EXPECT_EQ(error(), c.error) << c.what;
    EXPECT_EQ(read_host(host("source.txt")), "new") << c.what;
    // In the directory case there is no old content left to compare.
    if (fs::is_regular_file(host("t/target.txt"))) {
      EXPECT_EQ(read_host(host("t/target.txt")), "old") << c.what;
    }
  }
  // Never onto itself.
  make_file("self.txt", "self");
  // A host rename between two links to one inode reports success and does nothing, so the refusal
  // has to come from the layer's own comparison.
  fs::create_hard_link(host("self.txt"), host("twin.txt"));
  find_all("*.*");
  EXPECT_FALSE(dos.move_file("SELF.TXT", "TWIN.TXT", true));
  EXPECT_EQ(error(), dos_access_denied);
  EXPECT_EQ(read_host(host("self.txt")), "self");
}

TEST_F(DosMovesTest, AcrossFileSystemsTheCallerCopies) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a second file system needs root";
  const fs::path other = host("other");
  fs::create_directory(other);
  // A rename cannot cross a mount point, so a tmpfs on a folder inside drive C makes a second file
  // system without a second drive letter.
  if (::mount("tmpfs", other.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount tmpfs here";
  make_file("file.txt", "data");
  find_all("*.*");
  EXPECT_FALSE(dos.move_file("FILE.TXT", "OTHER\\FILE.TXT", false));
  EXPECT_EQ(error(), dos_not_same_device);
  EXPECT_EQ(read_host(host("file.txt")), "data");
  // The refused move must not leave an empty or partial target behind either.
  EXPECT_FALSE(fs::exists(other / "file.txt"));
  ::umount2(other.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace corvina::platform
