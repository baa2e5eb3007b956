// Host failures under the DOS services: critical conditions through the handler,
// retry, and a full disk shown as a short write.
#include <sys/mount.h>
#include <unistd.h>

#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

using testing::CriticalLog;
namespace fs = testing::fs;

// Faults are set on sim.fs, which stands between the layer and the host. The handler's questions
// are then read back from CriticalLog::seen.
class DosFaultTest : public testing::DosTest {};

TEST_F(DosFaultTest, AReadOnlyFileSystemIsWriteProtected) {
  // The file is there so that opening, deleting and renaming have a real target; with none, file
  // not found would be a plausible answer instead.
  make_file("keep.txt", "kept");
  sim.fs.set_read_only(sim.drive_dir('C').string());
  // std::function holds the calls because each lambda has a type of its own.
  struct Case {
    const char* what;
    std::function<bool()> call;
  };
  // Each lambda reduces its call to whether it succeeded, so calls that return a handle, where a
  // negative number means failure, are checked like those that return bool.
  const Case cases[] = {
      {"create", [&] { return dos.create("NEW.TXT", 0) >= 0; }},
      {"open for writing", [&] { return dos.open("KEEP.TXT", open_write) >= 0; }},
      {"delete", [&] { return dos.remove_file("KEEP.TXT"); }},
      {"rename", [&] { return dos.rename("KEEP.TXT", "MOVED.TXT"); }},
      {"make a directory", [&] { return dos.make_directory("NEWDIR"); }},
      {"set attributes", [&] { return dos.set_attributes("KEEP.TXT", attr_hidden); }},
  };
  for (const Case& c : cases) {
    // Emptied for each row, so that exactly one question per call can be asserted and seen[0]
    // belongs to this row.
    CriticalLog::seen.clear();
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(error(), dos_write_protected) << c.what;
    ASSERT_EQ(CriticalLog::seen.size(), 1u) << c.what;
    EXPECT_EQ(CriticalLog::seen[0].error, dos_write_protected) << c.what;
    // The record marks the call as writing even for a mere open, since it was an open for writing.
    EXPECT_TRUE(CriticalLog::seen[0].writing) << c.what;
    EXPECT_EQ(CriticalLog::seen[0].drive, 2) << c.what;
  }
  EXPECT_EQ(read_through_dos("KEEP.TXT"), "kept");  // reading still works
}

TEST_F(DosFaultTest, AnInputOutputErrorIsAReadOrWriteFault) {
  make_file("data.txt", "some data");
  // Opened for both directions, so one handle meets the read fault and then the write fault.
  int h = dos.open("DATA.TXT", open_read_write);
  ASSERT_GE(h, 0);
  char buffer[32];
  // The argument picks which coming host read fails, here the first.
  sim.fs.fail_read(1);
  EXPECT_EQ(dos.read(h, buffer, sizeof buffer), -1);
  EXPECT_EQ(error(), dos_read_fault);
  ASSERT_EQ(CriticalLog::seen.size(), 1u);
  EXPECT_FALSE(CriticalLog::seen[0].writing);
  sim.fs.fail_write(1);
  EXPECT_EQ(dos.write(h, "x", 1), -1);
  EXPECT_EQ(error(), dos_write_fault);
  // The log was not cleared after the read, so the write's record is the second one.
  ASSERT_EQ(CriticalLog::seen.size(), 2u);
  EXPECT_EQ(CriticalLog::seen[1].error, dos_write_fault);
  EXPECT_TRUE(CriticalLog::seen[1].writing);
  // The failed write was already reported by its own -1, so the close has nothing left to tell and
  // succeeds.
  EXPECT_TRUE(dos.close(h));

  // A directory that cannot be read is a read fault too (it changed, so it is read).
  make_file("other.txt");
  sim.fs.fail_listing(1);
  FindData dta;
  EXPECT_FALSE(dos.find_first("*.*", 0x37, dta));
  EXPECT_EQ(error(), dos_read_fault);
}

// One DOS call makes several host calls, such as a lookup of each directory on the way. An I/O
// error in any of the places listed here has to reach the handler and not pass for a missing file.
TEST_F(DosFaultTest, EveryHostCallOfACallGoesThroughTheHandler) {
  make_file("sub/inner.txt", "inner");
  make_file("plain.txt", "plain");
  make_file("deep/er/most.txt", "most");
  find_all("*.*");
  struct Case {
    const char* what;
    std::string failing;  // the host path that gives EIO
    std::function<bool()> call;
    int error;
  };
  // The expected code follows the kind of DOS call, not the host call that failed: a lookup in sub
  // is a read fault when opening a file and a write fault when deleting one. The last row counts
  // as success only if the directory was entered and the host path comes back unchanged.
  const Case cases[] = {
      {"a directory on the way", host("sub").string(), [&] { return dos.open("SUB\\INNER.TXT", open_read) >= 0; },
       dos_read_fault},
      {"the entry itself", host("plain.txt").string(), [&] {
         std::uint8_t attrs = 0;
         return dos.get_attributes("PLAIN.TXT", attrs);
       }, dos_read_fault},
      {"a directory on the way of a change", host("sub").string(), [&] { return dos.remove_file("SUB\\INNER.TXT"); },
       dos_write_fault},
      {"a search's directory", host("deep/er").string(), [&] {
         FindData dta;
         return dos.find_first("DEEP\\ER\\*.*", 0x37, dta);
       }, dos_read_fault},
      {"the way back from a host directory", host("deep").string(),
       [&] { return dos.enter_host_directory(host("deep/er").string()) && dos.host_current_directory() == host("deep/er").string(); },
       dos_read_fault},
  };
  for (const Case& c : cases) {
    CriticalLog::seen.clear();
    sim.fs.fail_paths(c.failing, EIO);
    EXPECT_FALSE(c.call()) << c.what;
    // Lifted at once, so that the next row meets no fault but its own.
    sim.fs.clear();
    // At least one question is required, not exactly one, since a single path fault can be met by
    // more than one host call.
    ASSERT_FALSE(CriticalLog::seen.empty()) << c.what << ": the handler was not asked";
    EXPECT_EQ(CriticalLog::seen[0].error, c.error) << c.what;
  }
  // The last row tried to enter a host directory, so the current directory is put back to the root
  // before a relative name is used.
  ASSERT_TRUE(dos.change_directory("\\"));
  EXPECT_EQ(read_through_dos("SUB\\INNER.TXT"), "inner");
}

// A count already stored cannot be returned together with an error, so the call returns the count
// and the error waits for the next call on the handle.
TEST_F(DosFaultTest, AWriteThatStoredSomeBytesBeforeAnErrorCountsThem) {
  const int h = dos.create("PART.BIN", 0);
  ASSERT_GE(h, 0);
  // Each host write now takes at most 4 bytes. Of the 10 requested, 4 are stored, and the second
  // host write, for the other 6, fails.
  sim.fs.limit_writes(4);
  sim.fs.fail_write(2);  // the host stores 4 bytes, then the disk fails
  EXPECT_EQ(dos.write(h, "0123456789", 10), 4);
  ASSERT_EQ(CriticalLog::seen.size(), 1u) << "the failure is on record for the caller";
  EXPECT_EQ(CriticalLog::seen[0].error, dos_write_fault);
  // The waiting error is delivered here, and none of "more" is stored, as the file content below
  // shows. Having been delivered, it does not make the close fail.
  EXPECT_EQ(dos.write(h, "more", 4), -1);
  EXPECT_EQ(error(), dos_write_fault);
  sim.fs.clear();
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(read_host(host("part.bin")), "0123");

  // Nobody wrote again: the close tells of it.
  const int again = dos.create("AGAIN.BIN", 0);
  // The same arrangement with 2 bytes: of the 6 requested, 2 are stored and the second host write
  // fails.
  sim.fs.limit_writes(2);
  sim.fs.fail_write(2);
  EXPECT_EQ(dos.write(again, "abcdef", 6), 2);
  // The injected fault is removed first, so the failure of the close can come only from the error
  // remembered by the handle.
  sim.fs.clear();
  EXPECT_FALSE(dos.close(again));
  EXPECT_EQ(error(), dos_write_fault);
}

TEST_F(DosFaultTest, AFailedSyncOrCloseIsAFailedWrite) {
  struct Case {
    const char* what;
    std::function<void()> fault;
    bool verify;
  };
  // With verify on, the close syncs first and the sync can fail. The other two rows fail in the
  // host's close itself. A full disk reported that late is a write fault, because the write has
  // already returned its full count and can no longer be shortened.
  const Case cases[] = {
      {"a sync that fails with verify on", [&] { sim.fs.fail_sync(); }, true},
      {"a deferred error at close", [&] { sim.fs.fail_close(EIO); }, false},
      {"a deferred full disk at close", [&] { sim.fs.fail_close(ENOSPC); }, false},
  };
  for (const Case& c : cases) {
    // Set before the file is created and for each row, so that no row inherits the setting of the
    // one before.
    dos.set_verify(c.verify);
    const int h = dos.create("OUT.BIN", 0);
    ASSERT_GE(h, 0) << c.what;
    EXPECT_EQ(dos.write(h, "data", 4), 4) << c.what;
    // The fault is set after the write has succeeded, which leaves the close as the call that has
    // to report it.
    c.fault();
    EXPECT_FALSE(dos.close(h)) << c.what;
    const int code = error();
    EXPECT_TRUE(code == dos_write_fault) << c.what << ": " << code;
    sim.fs.clear();
  }
  // Committing a handle syncs it now, whatever verify says.
  dos.set_verify(false);
  const int h = dos.create("OUT.BIN", 0);
  dos.write(h, "data", 4);
  // Taken as a base because rows above may already have synced; the commit must add exactly one.
  const int syncs = sim.fs.syncs;
  EXPECT_TRUE(dos.commit(h));
  EXPECT_EQ(sim.fs.syncs, syncs + 1);
  sim.fs.fail_sync();
  EXPECT_FALSE(dos.commit(h));
  EXPECT_EQ(error(), dos_write_fault);
  sim.fs.clear();
  // The failed commit reported its own error, so the close that follows succeeds.
  EXPECT_TRUE(dos.close(h));
}

// Ignore and abort come back to the caller as the same failure as fail: a read returns -1 and the
// error is set. The program is not ended and no partial data is passed off as good.
TEST_F(DosFaultTest, EveryAnswerButRetryFailsTheCallAndRetryRepeatsIt) {
  make_file("data.txt", "some data");
  for (CriticalAction answer : {CriticalAction::ignore, CriticalAction::fail, CriticalAction::abort}) {
    CriticalLog::answer = answer;
    const int h = dos.open("DATA.TXT", open_read);
    char buffer[32];
    sim.fs.fail_read(1);
    EXPECT_EQ(dos.read(h, buffer, sizeof buffer), -1) << int(answer);
    EXPECT_EQ(error(), dos_read_fault) << int(answer);
    dos.close(h);
  }
  CriticalLog::seen.clear();
  // The log answers retry once. Its fallback answer is still abort, left over from the last pass
  // of the loop, so a success can come only from that one repeated attempt.
  CriticalLog::retries = 1;
  const int h = dos.open("DATA.TXT", open_read);
  // Zeroed so that the 9 bytes read end in a terminator for the string comparison.
  char buffer[32] = {};
  sim.fs.fail_read(1);  // the first attempt only
  EXPECT_EQ(dos.read(h, buffer, sizeof buffer), 9);
  EXPECT_STREQ(buffer, "some data");
  EXPECT_EQ(CriticalLog::seen.size(), 1u);
  dos.close(h);
}

// The directory is hidden by the simulation while its file stays on the host, so the same data can
// be read again once the fault is cleared.
TEST_F(DosFaultTest, AVanishedDriveDirectoryIsNotReady) {
  make_file("data.txt", "x");
  sim.fs.vanish(sim.drive_dir('C').string());
  // The name cannot be found either, but the missing root takes precedence: not ready, not file
  // not found.
  EXPECT_LT(dos.open("DATA.TXT", open_read), 0);
  EXPECT_EQ(error(), dos_drive_not_ready);
  EXPECT_FALSE(dos.remove_file("DATA.TXT"));
  EXPECT_EQ(error(), dos_drive_not_ready);
  ASSERT_EQ(CriticalLog::seen.size(), 2u);
  // The log holds both calls in order; the second is the deletion, which counts as writing.
  EXPECT_TRUE(CriticalLog::seen[1].writing);
  sim.fs.clear();
  EXPECT_EQ(read_through_dos("DATA.TXT"), "x");
}

// A full disk is not a critical condition: the write returns how much was stored, 0 if nothing,
// with no error and no question to the handler. Callers must compare the count with what they
// asked for.
TEST_F(DosFaultTest, AFullDiskIsAShortWrite) {
  const int h = dos.create("BIG.BIN", 0);
  ASSERT_GE(h, 0);
  // Room for 1000 bytes: the first write takes 600, the second gets the remaining 400 of its 4096,
  // and the third gets none.
  sim.fs.fill_after(1000);
  const std::string block(4096, 'b');
  EXPECT_EQ(dos.write(h, block.data(), 600), 600);
  EXPECT_EQ(dos.write(h, block.data(), block.size()), 400);  // what still fitted
  EXPECT_EQ(dos.write(h, block.data(), block.size()), 0);
  EXPECT_TRUE(CriticalLog::seen.empty());
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(fs::file_size(host("big.bin")), 1000u);
}

// A short count from the host is not passed on while the host still accepts data; the layer writes
// the rest until all is stored or an error or full disk stops it.
TEST_F(DosFaultTest, AShortWriteOfTheHostIsCarriedOn) {
  const int h = dos.create("PIECES.BIN", 0);
  sim.fs.limit_writes(7);
  const std::string text(100, 'p');
  EXPECT_EQ(dos.write(h, text.data(), text.size()), 100);
  // 100 bytes in pieces of at most 7 need fourteen full writes and one of 2, so 15 is the least
  // possible.
  EXPECT_GE(sim.fs.writes, 15);
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(read_host(host("pieces.bin")), text);
}

// A create has no count that could be cut short, so lack of room has to be an error here, though
// still without asking the handler.
TEST_F(DosFaultTest, NoRoomToCreateIsAccessDenied) {
  sim.fs.fail_create();
  EXPECT_LT(dos.create("NEW.TXT", 0), 0);
  EXPECT_EQ(error(), dos_access_denied);
  EXPECT_FALSE(dos.make_directory("NEWDIR"));
  EXPECT_EQ(error(), dos_access_denied);
  EXPECT_TRUE(CriticalLog::seen.empty());
  // Neither failed call may leave a half-made entry behind.
  EXPECT_TRUE(find_all("*.*").empty());
}

// The same rule as with the simulated full disk, checked against a file system that really runs
// out.
TEST_F(DosFaultTest, ARealFullDiskIsAShortWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  // The mount point lies inside drive C's directory, so the small file system is reached by the
  // DOS path SMALL.
  const fs::path small = host("small");
  fs::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount tmpfs here";
  const int h = dos.create("SMALL\\FILL.BIN", 0);
  ASSERT_GE(h, 0);
  const std::string block(8192, 'f');
  long long stored = 0;
  // The loop could write 32 * 8192 = 262144 bytes, four times the 64k of the mount, so it has to
  // run into a short write; the bound stops it if none ever comes.
  for (int i = 0; i < 32; ++i) {
    const long long n = dos.write(h, block.data(), block.size());
    ASSERT_GE(n, 0);
    stored += n;
    // Stops at the first short write, so that the next one, after the loop, can be expected to
    // store nothing.
    if (n < static_cast<long long>(block.size())) break;
  }
  EXPECT_LT(stored, 32 * 8192);
  EXPECT_GT(stored, 0);
  EXPECT_EQ(dos.write(h, block.data(), block.size()), 0);
  EXPECT_TRUE(CriticalLog::seen.empty());
  EXPECT_TRUE(dos.close(h));
  // The counts returned must add up to the size on the host: no byte claimed that was not stored,
  // and none stored without being counted.
  EXPECT_EQ(static_cast<long long>(fs::file_size(small / "fill.bin")), stored);
  ::umount2(small.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace corvina::platform
