// The critical-call bracket and the owner of a DOS handle.
#include "errors/dos_call.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/file_text.h"
#include "tests/support/program_fixture.h"

namespace corvina::test {
namespace {

struct DosCall : ProgramFixture {
  DosCall() : ProgramFixture(two_drives()) { install_critical_handler(); }
  ~DosCall() override { restore_critical_handler(); }

  static platform::sim::SimOptions two_drives() {
    platform::sim::SimOptions options;
    options.drives = "CD";
    return options;
  }
  platform::Dos& dos() { return sim.machine.dos; }
  // A handle number that no open file has.
  static constexpr int never_opened = 17;
};

TEST_F(DosCall, CriticalCallReportsTheErrorOfItsOwnCallOnly) {
  platform::FindData found;
  sim.write_file("A.TXT", "x");
  record_critical_error({false, 0, 21});  // left over from an earlier call
  const auto [listed, none] = critical_call([&] { return dos().find_first("C:\\*.*", 0x37, found); });
  EXPECT_TRUE(listed);
  EXPECT_EQ(none, 0);

  std::filesystem::remove(sim.drive_dir('D'));  // the medium is gone
  const auto [read, error] = critical_call([&] { return dos().find_first("D:\\*.*", 0x37, found); });
  EXPECT_FALSE(read);
  EXPECT_EQ(error, 21);
  EXPECT_EQ(take_critical_error(), 0) << "the record was taken";
}

TEST_F(DosCall, HandleIsClosedOnEveryWayOutOfItsScope) {
  int number = -1;
  {
    DosHandle file = DosHandle::create("C:\\OUT.TXT", 0);
    ASSERT_TRUE(file.is_open());
    number = file.get();
    ASSERT_EQ(dos().write(file.get(), "kept", 4), 4);
  }
  EXPECT_FALSE(dos().close(number)) << "the destructor closed it";
  EXPECT_EQ(read_file(sim.drive_dir('C') / "out.txt"), "kept");

  // An explicit close gives its result and gives the handle up.
  DosHandle file = DosHandle::open("C:\\OUT.TXT", platform::open_read);
  ASSERT_TRUE(file.is_open());
  EXPECT_TRUE(file.close());
  EXPECT_FALSE(file.is_open());
  EXPECT_TRUE(file.close()) << "nothing left to close";

  EXPECT_FALSE(DosHandle::open("C:\\NONE.TXT", platform::open_read).is_open());
}

// A close that fails lost data that was written: close() says so.
TEST_F(DosCall, AFailedCloseIsReportedByClose) {
  DosHandle file = DosHandle::create("C:\\OUT.TXT", 0);
  ASSERT_TRUE(file.is_open());
  ASSERT_EQ(dos().write(file.get(), "data", 4), 4);
  sim.fs.fail_close(EIO);
  take_critical_error();
  EXPECT_FALSE(file.close());
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(sim.machine.runtime.last_error(), platform::dos_write_fault);
  EXPECT_EQ(take_critical_error(), platform::dos_write_fault);

  sim.fs.fail_close(0);
  DosHandle bad(never_opened);
  EXPECT_FALSE(bad.close());
  EXPECT_EQ(sim.machine.runtime.last_error(), platform::dos_invalid_handle);
}

// Leaving a scope after a failure keeps the failure's error for the caller, also
// when the close on the way out fails in turn.
TEST_F(DosCall, TheDestructorClosesQuietly) {
  int number = -1;
  {
    DosHandle file = DosHandle::create("C:\\OUT.TXT", 0);
    ASSERT_TRUE(file.is_open());
    number = file.get();
    ASSERT_EQ(dos().write(file.get(), "data", 4), 4);
    sim.fs.fail_close(EIO);
    record_critical_error({true, 0, 28});  // the failure the caller is leaving with
    sim.machine.runtime.set_last_error(platform::dos_access_denied);
  }
  EXPECT_EQ(sim.machine.runtime.last_error(), platform::dos_access_denied);
  EXPECT_EQ(take_critical_error(), 28);
  EXPECT_FALSE(dos().close(number)) << "closed on the way out";
}

TEST_F(DosCall, AMovedHandleHasOneOwner) {
  DosHandle first = DosHandle::create("C:\\A.TXT", 0);
  ASSERT_TRUE(first.is_open());
  const int number = first.get();
  DosHandle second = std::move(first);
  EXPECT_FALSE(first.is_open());  // NOLINT(bugprone-use-after-move): the point of the test
  EXPECT_EQ(second.get(), number);
  second = DosHandle::create("C:\\B.TXT", 0);
  ASSERT_TRUE(second.is_open());
  EXPECT_NE(second.get(), number);
  EXPECT_FALSE(dos().close(number)) << "A.TXT was closed when B.TXT took its place";
}

}  // namespace
}  // namespace corvina::test
