// A move of one file: a rename within one host file system, else a copy that is on
// the disk before the caller may delete the source.
#include <sys/stat.h>

#include <cerrno>

#include "platform/machine.h"
#include "tests/fileops/fileops_fixture.h"
#include "tests/support/keys.h"

namespace corvina::test {
namespace {

// Moves real files between the host directories behind drives C and D, then checks the result
// code, the `gone` flag, last.written and what is left on both sides. A true `gone` means the
// rename already took the source away; false leaves the deletion to the caller. Tests that expect
// false preset it to true, so a move that never sets the flag fails. The copy path is reached by
// an injected EXDEV or by a read-only source, because a plain move between these two drives
// succeeds as a rename.
struct MoveEngine : FileOpsFixture {
  static ino_t inode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
  }
};

TEST_F(MoveEngine, WithinOneFileSystemTheFileIsRenamedWithoutCopyingItsData) {
  const fs::path source = put(on_c("Quarterly Report.txt"), "long");
  stamp(source, 2001, 2, 3, 4, 5);
  // Read before the move, because the source path no longer exists afterwards. An equal inode at
  // the target shows the same file under a new path; a copy would have an inode of its own.
  const ino_t before = inode(source);
  const int writes = sim.fs.writes;
  const std::string alias = alias_of("Quarterly Report.txt");
  bool gone = false;
  EXPECT_EQ(move(alias.c_str(), ("D:\\" + alias).c_str(), gone), 0);
  EXPECT_TRUE(gone);
  EXPECT_TRUE(last.written);
  EXPECT_FALSE(fs::exists(source));
  const fs::path moved = on_d("Quarterly Report.txt");
  EXPECT_EQ(read_file(moved), "long");
  EXPECT_EQ(inode(moved), before);
  EXPECT_EQ(sim.fs.writes, writes) << "no data was written";
  EXPECT_EQ(mtime(moved), local_time(2001, 2, 3, 4, 5));
}

TEST_F(MoveEngine, AcrossFileSystemsTheCopyIsFlushedBeforeTheSourceMayGo) {
  sim.fs.fail_rename(EXDEV);
  // With verify off, the flush counted below cannot be put down to the verify setting.
  sim.machine.dos.set_verify(false);
  stamp(put(on_c("a.txt"), "data"), 1999, 9, 9, 9, 9);
  const int syncs = sim.fs.syncs;
  bool gone = true;
  EXPECT_EQ(move("A.TXT", "D:\\A.TXT", gone), 0);
  EXPECT_FALSE(gone) << "the caller deletes the source";
  EXPECT_TRUE(last.written);
  EXPECT_EQ(read_file(on_d("a.txt")), "data");
  EXPECT_EQ(read_file(on_c("a.txt")), "data");
  EXPECT_EQ(mtime(on_d("a.txt")), local_time(1999, 9, 9, 9, 9));
  EXPECT_GE(sim.fs.syncs - syncs, 1) << "flushed with verify off";
}

TEST_F(MoveEngine, AFlushThatFailsLeavesNoTargetAndTheSourceWhole) {
  sim.fs.fail_rename(EXDEV);
  // The data can be written but not flushed, so the half-finished target has to go and the source
  // has to stay.
  sim.fs.fail_sync(EIO);
  put(on_c("a.txt"), "data");
  bool gone = true;
  EXPECT_EQ(move("A.TXT", "D:\\A.TXT", gone), platform::dos_write_fault);
  EXPECT_FALSE(gone);
  EXPECT_FALSE(fs::exists(on_d("a.txt")));
  EXPECT_EQ(read_file(on_c("a.txt")), "data");
}

TEST_F(MoveEngine, AReadOnlySourceIsCopiedNotRenamed) {
  put(on_c("ro.txt"), "data");
  fs::permissions(on_c("ro.txt"), fs::perms(0444));
  bool gone = true;
  EXPECT_EQ(move("RO.TXT", "D:\\RO.TXT", gone), 0);
  EXPECT_FALSE(gone);
  EXPECT_EQ(read_file(on_d("ro.txt")), "data");
  EXPECT_NE(mode(on_d("ro.txt")) & 0200, 0u) << "the copy is a plain new file";
  EXPECT_TRUE(fs::exists(on_c("ro.txt")));
}

TEST_F(MoveEngine, AnExistingTargetGoesThroughThePolicyAsForACopy) {
  put(on_c("a.txt"), "new");
  put(on_d("a.txt"), "old");
  put(on_c("b.txt"), "new");
  put(on_d("b.txt"), "old");
  fs::permissions(on_d("b.txt"), fs::perms(0444));
  // The choice and the keys are set before the move, since the answer is read while move() runs. A
  // declined overwrite still returns 0, so only last.written and `gone` tell the caller that
  // nothing moved.
  overwrite_choice() = 'W';
  sim.keys.push_text("s1");
  bool gone = true;
  EXPECT_EQ(move("A.TXT", "D:\\A.TXT", gone), 0);
  EXPECT_FALSE(last.written);
  EXPECT_FALSE(gone);
  EXPECT_EQ(read_file(on_d("a.txt")), "old");
  EXPECT_EQ(read_file(on_c("a.txt")), "new");
  // A read-only target is not replaced by the rename either: -6, as the create gives.
  EXPECT_EQ(move("B.TXT", "D:\\B.TXT", gone), copy_target_failed);
  EXPECT_EQ(read_file(on_d("b.txt")), "old");
  EXPECT_EQ(read_file(on_c("b.txt")), "new");
  EXPECT_EQ(sim.speaker.beeps, 2);
}

}  // namespace
}  // namespace corvina::test
