// The runtime's error texts, printer stream, command runner and program end.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/host/command_shell.h"
#include "platform/sim/sim_machine.h"
#include "tests/platform/runtime/runtime_test_support.h"

namespace corvina::platform {
namespace {

namespace fs = std::filesystem;

// Checks the runtime from both sides: what a call returns, and what the simulated printer, clock,
// screen or shell recorded of it. Tests that need a machine build their own SimMachine, so no
// print job, pending failure or last error carries over from one to the next. Within a test the
// order of calls matters: a printer failure blocks later offers until a status read reports it or
// it is forgotten. The RunCommand tests script a fake shell to set how a command ends, then
// compare the DOS directory with the host's; one of them runs a real interpreter.
TEST(RuntimeErrorText, GivesTheRuntimesTextForEachDosNumber) {
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {
      {0, "Error 0"},
      {2, "No such file or directory"},
      {3, "Path not found"},
      {4, "Too many open files"},
      {5, "Permission denied"},
      {6, "Bad file number"},
      {8, "Not enough core"},
      {18, "No more files"},
      {19, "Disk write protected"},
      {21, "Drive not ready"},
      {14, "Unknown error"},
      {999, "Unknown error"},
      {-5, "Unknown error"},
  };
  // Streaming the number names the failing row. Row 14 lies between known numbers and still gives
  // the fallback text, so a range check alone would not do; 999 and -5 probe beyond both ends.
  for (const Case& c : cases) EXPECT_EQ(Runtime::error_text(c.number), c.text) << c.number;
}

TEST(RuntimePrinter, AJobRunsFromOpenToItsEndAndAnOfferOutsideOneStartsOne) {
  sim::SimMachine sim;
  Runtime& rt = sim.machine.runtime;
  EXPECT_TRUE(rt.printer_open());
  EXPECT_TRUE(rt.printer_open());  // already open: the same job
  EXPECT_EQ(rt.printer_offer("a\r\n"), 3);
  EXPECT_EQ(rt.printer_finish(), PrintJobEnd::done);
  EXPECT_EQ(rt.printer_finish(), PrintJobEnd::done) << "no job open";
  // The explicit length keeps the NUL in the offer; built from the literal alone, the view would
  // stop after the form feed.
  EXPECT_EQ(rt.printer_offer(std::string_view("\f\0", 2)), 2);
  EXPECT_EQ(rt.printer_finish(), PrintJobEnd::done);
  // One job comes from the first printer_open, one from the offer made after the finish. The
  // repeated open and the finish with no job open add none.
  EXPECT_EQ(sim.printer.jobs, 2);
  EXPECT_EQ(sim.printer.taken, 2);
  EXPECT_EQ(sim.printer.output, std::string("a\r\n\f\0", 5));
}

TEST(RuntimePrinter, AFailedStartFailsTheOfferWithWriteFault) {
  sim::SimMachine sim;
  Runtime& rt = sim.machine.runtime;
  sim.printer.refuse_open = true;
  EXPECT_FALSE(rt.printer_open());
  // The result is -1 and not 0, because 0 means the printer takes nothing just now and the caller
  // may try again.
  EXPECT_EQ(rt.printer_offer("lost"), -1);
  EXPECT_EQ(rt.last_error(), dos_write_fault);
  EXPECT_EQ(sim.printer.output, "");
}

TEST(RuntimePrinter, APrinterThatStopsTakingBytesFailsTheOfferAndEndsTheJob) {
  sim::SimMachine sim;
  Runtime& rt = sim.machine.runtime;
  sim.printer.fail_after = 5;
  EXPECT_EQ(rt.printer_offer("abc"), 3);
  // Three of the five bytes are used up, so d and e still reach the printer before f fails. The
  // offer gives -1 all the same, not a count of 2.
  EXPECT_EQ(rt.printer_offer("defgh"), -1);
  EXPECT_EQ(rt.last_error(), dos_write_fault);
  EXPECT_EQ(sim.printer.abandoned, 1);
  sim.printer.fail_after = -1;  // the printer would take bytes again
  EXPECT_EQ(rt.printer_offer("d"), -1) << "nothing is sent until the failure has been seen";
  EXPECT_EQ(rt.printer_status(), 0x09) << "time-out and I/O error";
  EXPECT_EQ(rt.printer_status(), 0x90) << "once seen, the printer's own status again";
  EXPECT_EQ(rt.printer_offer("e"), 1);
  EXPECT_EQ(rt.printer_finish(), PrintJobEnd::done);
  // Five bytes from the failed job, then the e of the new one. The d offered while the failure was
  // pending never arrives.
  EXPECT_EQ(sim.printer.output, "abcdee");
  EXPECT_EQ(sim.printer.jobs, 2) << "what follows a failure is a new job";

  // A failure no status read reported can be forgotten, for a new command.
  sim.printer.fail_after = 0;
  EXPECT_EQ(rt.printer_offer("f"), -1);
  rt.printer_forget_failure();
  sim.printer.fail_after = -1;
  // Already the first read gives the printer's own status; with the failure still pending it would
  // be 0x09, as above.
  EXPECT_EQ(rt.printer_status(), 0x90);
  EXPECT_EQ(rt.printer_offer("g"), 1);
}

TEST(RuntimePrinter, AStalledPrinterTakesNothingAndTheOfferDoesNotWait) {
  sim::SimMachine sim;
  Runtime& rt = sim.machine.runtime;
  sim.printer.stalled = true;
  const std::uint64_t start = sim.clock.ms;
  EXPECT_EQ(rt.printer_offer("abc"), 0);
  // Simulated time moves only when something waits, so an unchanged clock shows that the offer
  // returned at once. Waiting is left to the caller, through printer_wait.
  EXPECT_EQ(sim.clock.ms, start);
  rt.printer_wait(20);
  EXPECT_EQ(sim.clock.ms, start + 20);
  sim.printer.stalled = false;
  sim.printer.takes_at_most = 2;
  // A partial count is no failure: the caller has to offer the remaining c again.
  EXPECT_EQ(rt.printer_offer("abc"), 2);
  rt.printer_abandon(true);
  EXPECT_EQ(sim.printer.abandoned, 1);
  EXPECT_EQ(rt.printer_status(), 0x09) << "a job given up as failed reads as not ready";
}

// The job's end is the sink's word: a command that runs on is asked again, and one
// that ends with another status than 0 fails the job.
TEST(RuntimePrinter, AJobIsDoneOnlyWhenThePrinterSaysSo) {
  sim::SimMachine sim;
  Runtime& rt = sim.machine.runtime;
  sim.printer.runs_on_ms = 100;
  EXPECT_EQ(rt.printer_offer("x"), 1);
  EXPECT_EQ(rt.printer_finish(), PrintJobEnd::running);
  rt.printer_wait(60);
  // Only 60 of the 100 ms have passed here; the second wait brings it to 120, and the next finish
  // reports the end. Asking early does not lose the job.
  EXPECT_EQ(rt.printer_finish(), PrintJobEnd::running);
  rt.printer_wait(60);
  EXPECT_EQ(rt.printer_finish(), PrintJobEnd::done);
  EXPECT_EQ(rt.printer_status(), 0x90);

  sim.printer.runs_on_ms = 0;
  sim.printer.job_succeeds = false;
  EXPECT_EQ(rt.printer_offer("y"), 1);
  EXPECT_EQ(rt.printer_finish(), PrintJobEnd::failed);
  EXPECT_EQ(rt.last_error(), dos_write_fault);
  EXPECT_EQ(rt.printer_status(), 0x09);
  // Only x counts as taken: the job with y ended in failure.
  EXPECT_EQ(sim.printer.taken, 1);
}

TEST(RuntimePrinter, TheStatusComesFromThePrinter) {
  sim::SimMachine sim;
  // The value 0x09 is also what a failed job reads as. No job has run here, so it can only be the
  // printer's own byte passed through.
  for (const std::uint8_t status : {0x90, 0x30, 0x09}) {
    sim.printer.status_byte = status;
    EXPECT_EQ(sim.machine.runtime.printer_status(), status);
  }
}

// A pause shows the screen first: what the program shows for it is on the terminal
// for as long as it lasts, and so is a wait for the printer.
TEST(RuntimeDelay, BringsTheScreenUpToDateBeforeTheTimePasses) {
  sim::SimMachine sim;
  std::vector<std::uint64_t> shown_at;
  // Notes the simulated time of each screen update, so the checks below can tell an update before
  // the pause from one after it.
  sim.keys.on_show = [&] { shown_at.push_back(sim.clock.ms); };
  const std::uint64_t start = sim.clock.ms;
  sim.machine.runtime.delay(1000);
  EXPECT_EQ(shown_at, std::vector<std::uint64_t>{start});
  EXPECT_EQ(sim.clock.ms, start + 1000);
  sim.machine.runtime.printer_wait(20);
  // The second update comes at start + 1000, before the 20 ms of the printer wait are added.
  EXPECT_EQ(shown_at, (std::vector<std::uint64_t>{start, start + 1000}));
}

class RunCommand : public ::testing::Test {
 protected:
  // Members are initialized before this body runs, so the machine's drive folder can already be
  // asked for.
  RunCommand() { fs::create_directories(sim.drive_dir('C') / "work" / "sub"); }
  // Links in the temporary path are resolved, so that equal directories compare equal as text. The
  // path must exist, or canonical throws.
  std::string host(const char* relative) { return fs::canonical(sim.drive_dir('C') / relative).string(); }
  std::string dos_dir() {
    std::string dir;
    // Drive 0 is the current drive. The answer has no drive letter and no leading backslash, as in
    // WORK\SUB.
    EXPECT_TRUE(sim.machine.dos.current_directory(0, dir));
    return dir;
  }

  sim::SimMachine sim{start_in_work()};
  static sim::SimOptions start_in_work() {
    sim::SimOptions options;
    options.start_dir = "work";
    return options;
  }
};

TEST_F(RunCommand, RunsTheLineInTheCurrentDirectoryAndEntersTheFinalOne) {
  std::string seen_cwd;
  sim.shell.behaviour = [&](std::string_view, const std::string& cwd) {
    seen_cwd = cwd;
    // Nothing really changes directory here; DOS can learn of work/sub only from this outcome.
    return CommandOutcome{true, 0, host("work/sub")};
  };
  EXPECT_EQ(sim.machine.runtime.run_command("cd sub"), 0);
  EXPECT_EQ(sim.shell.lines, std::vector<std::string>{"cd sub"});
  EXPECT_EQ(seen_cwd, host("work"));
  EXPECT_EQ(dos_dir(), "WORK\\SUB");
  EXPECT_EQ(fs::path(sim.machine.dos.host_current_directory()), fs::path(host("work/sub")));
}

TEST_F(RunCommand, AnUnknownOrUnchangedFinalDirectoryLeavesTheCurrentOne) {
  for (const char* final_dir : {"", "same"}) {
    SCOPED_TRACE(final_dir);
    sim.shell.behaviour = [&](std::string_view, const std::string& cwd) {
      // An empty string means that the final directory is unknown; "same" is only a marker,
      // replaced by the directory the command started in.
      return CommandOutcome{true, 0, std::string(final_dir) == "same" ? cwd : std::string()};
    };
    EXPECT_EQ(sim.machine.runtime.run_command(""), 0);
    EXPECT_EQ(dos_dir(), "WORK");
  }
}

TEST_F(RunCommand, AnInterpreterThatCannotStartGivesMinusOneAndTheLastError) {
  for (const int error : {dos_file_not_found, dos_insufficient_memory}) {
    sim.shell.behaviour = [&](std::string_view, const std::string&) {
      return CommandOutcome{false, error, {}};
    };
    // Cleared on each pass, so that the code left by the previous one cannot satisfy the check.
    sim.machine.runtime.set_last_error(0);
    EXPECT_EQ(sim.machine.runtime.run_command("dir"), -1);
    EXPECT_EQ(sim.machine.runtime.last_error(), error);
    EXPECT_EQ(dos_dir(), "WORK");
  }
}

// The real interpreter behind the runner, on the simulated machine's drives.
TEST_F(RunCommand, TheHostInterpretersCdCarriesBackThroughDos) {
  HostShell host_shell(sim.tty);
  // A second machine with its own DOS state borrows the simulated parts; only the shell is
  // replaced by the real one.
  Machine real(HostParts{sim.keys, sim.tty, sim.speaker, sim.clock, sim.printer, host_shell, sim.fs});
  real.dos.configure({{'C', sim.drive_dir('C').string()}}, host("work"));
  {
    const testing::ScopedEnv comspec("COMSPEC", "/bin/sh");
    EXPECT_EQ(real.runtime.run_command("cd sub && echo made > made.txt"), 0);
    EXPECT_EQ(testing::read_file(sim.drive_dir('C') / "work" / "sub" / "made.txt"), "made\n");
    std::string dir;
    ASSERT_TRUE(real.dos.current_directory(0, dir));
    EXPECT_EQ(dir, "WORK\\SUB");
  }
  // The block above has ended and restored COMSPEC, so the two settings do not overlap. Drive and
  // directory stay as the first command left them.
  const testing::ScopedEnv comspec("COMSPEC", "/nonexistent/sh");
  EXPECT_EQ(real.runtime.run_command("cd .."), -1);
  EXPECT_EQ(Runtime::error_text(real.runtime.last_error()), "No such file or directory");
}

TEST(RuntimeExit, EndsTheProgramWithItsStatus) {
  sim::SimMachine sim;
  try {
    sim.machine.runtime.exit_program(255);
    // Reached only if exit_program returns instead of throwing. FAIL records the failure and
    // leaves the test; it does not pass through the catch.
    FAIL() << "exit_program returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 255);
  }
}

}  // namespace
}  // namespace corvina::platform
