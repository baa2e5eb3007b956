/*
 * Checks how the critical-error handler is installed and removed, and how an error travels from a
 * failing DOS call to the dialog. A failed search on drive D makes DOS call the installed handler,
 * which stores the code and answers ignore; the caller then takes the code, or leaves it for
 * critical_error_dialog to take. Taking empties the record, so it is cleared before a call whose
 * own error is wanted.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "errors/critical.h"
#include "errors/messages.h"
#include "tests/errors/dialog_test_support.h"

namespace corvina::test {
namespace {

SimOptions drives_c_and_d() {
  SimOptions options;
  options.drives = "CD";
  return options;
}

class CriticalHandler : public DialogTest {
 protected:
  CriticalHandler() : DialogTest(drives_c_and_d()) {}
  // Runs before the base fixture is torn down, so the vector is put back while the simulated
  // machine still exists. It also runs after tests that have already restored the vector
  // themselves.
  ~CriticalHandler() override { restore_critical_handler(); }

  // A directory search on drive D, as the directory reader starts one.
  bool search_drive_d() {
    platform::FindData dta;
    return sim.machine.dos.find_first("D:\\*.*", platform::attr_directory, dta);
  }
};

// Installing twice is the delicate case: if the second call saved the current vector again, it
// would save record_critical_error itself and restoring could no longer reach the original.
TEST_F(CriticalHandler, InstallKeepsThePreviousVectorAndRestorePutsItBack) {
  const platform::CriticalHandler previous = sim.machine.dos.critical_vector();
  ASSERT_NE(previous, &record_critical_error);
  restore_critical_handler();  // nothing installed yet: nothing to put back
  EXPECT_EQ(sim.machine.dos.critical_vector(), previous);
  install_critical_handler();
  EXPECT_EQ(sim.machine.dos.critical_vector(), &record_critical_error);
  install_critical_handler();  // a second start must not lose the original
  restore_critical_handler();
  EXPECT_EQ(sim.machine.dos.critical_vector(), previous);
}

// The record holds a single code, not a queue: after 21 and then 19, the first take gives 19 and
// the second gives 0.
TEST_F(CriticalHandler, RecordsAndAnswersIgnoreUntilTaken) {
  EXPECT_EQ(record_critical_error({false, 0, 21}), platform::CriticalAction::ignore);
  EXPECT_EQ(record_critical_error({true, 0, 19}), platform::CriticalAction::ignore);
  EXPECT_EQ(take_critical_error(), 19) << "a later error overwrites an earlier one";
  EXPECT_EQ(take_critical_error(), 0);
}

TEST_F(CriticalHandler, MissingDriveDirectoryIsDriveNotReadyAndRetryWorksOnceItIsBack) {
  install_critical_handler();
  // Removing the host directory behind the drive stands for an empty drive; the search then fails
  // with code 21.
  std::filesystem::remove(sim.drive_dir('D'));

  take_critical_error();
  EXPECT_FALSE(search_drive_d());
  // This empties the record, so the dialog below can name the error only from the code passed to
  // it.
  const int code = take_critical_error();
  EXPECT_EQ(code, 21);
  EXPECT_TRUE(sim.keys.waits() == 0) << "the handler never asks the user";

  open_until_keys_run_out([&] {
    critical_error_dialog(frame_color, text_color, device_disk, respond_retry_abort, code, "");
  });
  expect_text(12, 32, "Drive not ready");

  std::filesystem::create_directory(sim.drive_dir('D'));
  std::ofstream(sim.drive_dir('D') / "notes.txt") << "back";  // a root without files has no entries
  take_critical_error();
  EXPECT_TRUE(search_drive_d());
  EXPECT_EQ(take_critical_error(), 0);
}

TEST_F(CriticalHandler, MediumGoneIsRecordedAndNamedByTheDialogItself) {
  install_critical_handler();
  // Here the directory stays and access to it fails with ENOMEDIUM, a second route to the same
  // "Drive not ready" message.
  sim.fs.fail_paths(sim.drive_dir('D').string(), ENOMEDIUM);
  take_critical_error();
  EXPECT_FALSE(search_drive_d());
  // The caller passes no number: the dialog takes the record itself.
  open_until_keys_run_out([] {
    critical_error_dialog(frame_color, text_color, device_disk, respond_retry_abort, 0, "");
  });
  expect_text(12, 32, "Drive not ready");
}

// Covers both states without the handler, before any install and after a restore. The search still
// fails, but no code is left to take, so the result of the call itself has to be checked.
TEST_F(CriticalHandler, NothingIsRecordedWhileTheHandlerIsNotInstalled) {
  std::filesystem::remove(sim.drive_dir('D'));
  EXPECT_FALSE(search_drive_d());
  EXPECT_EQ(take_critical_error(), 0);

  install_critical_handler();
  restore_critical_handler();
  EXPECT_FALSE(search_drive_d());
  EXPECT_EQ(take_critical_error(), 0);
}

}  // namespace
}  // namespace corvina::test
