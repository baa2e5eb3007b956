// The host printer: a file appended to, or a command each print job is piped into.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/host/printer_sink.h"
#include "tests/platform/runtime/runtime_test_support.h"

namespace corvina::platform {
namespace {

namespace fs = std::filesystem;
using namespace testing;  // ScopedEnv, TempDir, read_file, write_file

// How the printer form of the error dialog reads a status byte.
bool reads_as_ready(std::uint8_t status) {
  return (status & 0x20) == 0 && (status & 0x09) == 0 && (status & 0x80) != 0 && (status & 0x10) != 0;
}
bool reads_as_not_ready(std::uint8_t status) { return (status & 0x20) == 0 && !reads_as_ready(status); }

using Clock = std::chrono::steady_clock;

// Offers the bytes until the printer has taken them all; false when it failed, or
// took nothing for five seconds.
bool send_all(HostPrinter& printer, std::string_view bytes) {
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!bytes.empty()) {
    const long long taken = printer.offer(bytes);
    if (taken < 0) return false;
    if (taken > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(taken));
      deadline = Clock::now() + std::chrono::seconds(5);
    } else if (Clock::now() > deadline) {
      return false;
    } else {
      printer.wait(20);
    }
  }
  return true;
}

// The job's end, asked for until it is known (five seconds at most).
PrintJobEnd end_job(HostPrinter& printer) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  PrintJobEnd end = printer.finish();
  while (end == PrintJobEnd::running && Clock::now() < deadline) {
    printer.wait(20);
    end = printer.finish();
  }
  return end;
}

// A print command that notes its process id, so that the test can end it.
struct NotedCommand {
  fs::path pid_file;
  std::string setting(const std::string& rest) const { return "|echo $$ > " + pid_file.string() + "; exec " + rest; }
  ~NotedCommand() {
    const std::string pid = read_file(pid_file);
    if (!pid.empty()) ::kill(std::stoi(pid), SIGKILL);
  }
};

class HostPrinterTest : public ::testing::Test {
 protected:
  // Prints each job, each to its end.
  static void print_jobs(HostPrinter& printer, std::initializer_list<std::string_view> jobs) {
    for (const std::string_view job : jobs) {
      ASSERT_TRUE(printer.open());
      EXPECT_EQ(printer.status(), HostPrinter::status_ready);
      EXPECT_TRUE(send_all(printer, job));
      EXPECT_EQ(end_job(printer), PrintJobEnd::done);
    }
  }

  TempDir temp;
  const fs::path& dir = temp.path();
};

TEST_F(HostPrinterTest, AppendsEveryJobToTheFileUnchanged) {
  const fs::path out = dir / "printer.out";
  write_file(out, "earlier\n");
  HostPrinter printer(out.string());
  EXPECT_EQ(printer.status(), HostPrinter::status_ready);
  print_jobs(printer, {std::string_view("line\r\n\f", 7), std::string_view("\0\x1a" "end", 5)});
  EXPECT_EQ(read_file(out), std::string("earlier\nline\r\n\f\0\x1a" "end", 20));
}

TEST_F(HostPrinterTest, CreatesAMissingFile) {
  const fs::path out = dir / "new.prn";
  HostPrinter printer(out.string());
  EXPECT_EQ(printer.status(), HostPrinter::status_ready);
  EXPECT_FALSE(fs::exists(out));  // asking for the status creates nothing
  print_jobs(printer, {"page\f"});
  EXPECT_EQ(read_file(out), "page\f");
}

TEST_F(HostPrinterTest, PipesEachJobIntoItsOwnRunOfTheCommand) {
  const fs::path out = dir / "piped.out";
  const fs::path runs = dir / "runs.out";
  HostPrinter printer("|echo run >> " + runs.string() + "; cat >> " + out.string());
  EXPECT_EQ(printer.status(), HostPrinter::status_ready);
  print_jobs(printer, {"first\r\n", std::string(100000, 'x')});
  // The job is done once the command has ended, so the output is complete then.
  EXPECT_EQ(read_file(out), "first\r\n" + std::string(100000, 'x'));
  EXPECT_EQ(read_file(runs), "run\nrun\n");
}

TEST_F(HostPrinterTest, ACommandThatStopsReadingFailsTheWriteAndNothingElse) {
  HostPrinter printer("|true");
  ASSERT_TRUE(printer.open());
  bool failed = false;
  for (int i = 0; i < 100 && !failed; ++i) failed = !send_all(printer, std::string(65536, 'x'));
  EXPECT_TRUE(failed);
  printer.abandon();
  EXPECT_EQ(printer.status(), HostPrinter::status_ready);
}

// A job is taken only when the command ends with status 0: another status or a
// signal fails it, however few bytes it had (they all fit the pipe at once).
TEST_F(HostPrinterTest, ACommandThatEndsBadlyFailsTheJob) {
  for (const char* command : {"|false", "|cat > /dev/null; exit 3", "|kill -TERM $$"}) {
    SCOPED_TRACE(command);
    HostPrinter printer(command);
    ASSERT_TRUE(printer.open());
    send_all(printer, "twelve bytes");  // may fail when the command is gone already
    EXPECT_EQ(end_job(printer), PrintJobEnd::failed);
    EXPECT_EQ(printer.status(), HostPrinter::status_ready) << "the next job may be tried";
  }
}

// A sink that takes nothing holds nobody: an offer gives 0 at once, the end of the
// job reads as running, and a job given up leaves the command to run on.
TEST_F(HostPrinterTest, ACommandThatDoesNotReadTakesNothingAndNeverBlocks) {
  NotedCommand noted{dir / "pid"};
  HostPrinter printer(noted.setting("sleep 30"));
  ASSERT_TRUE(printer.open());
  const std::string job(300000, 'x');
  long long taken = 0;
  for (long long n = 1; n > 0;) taken += n = printer.offer(std::string_view(job).substr(static_cast<std::size_t>(taken)));
  EXPECT_GT(taken, 0) << "the pipe holds what fits";
  EXPECT_LT(taken, static_cast<long long>(job.size()));
  EXPECT_EQ(printer.offer(std::string_view(job).substr(static_cast<std::size_t>(taken))), 0);
  const auto before = Clock::now();
  printer.wait(50);
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(40)) << "wait() waits for the sink";
  EXPECT_EQ(printer.finish(), PrintJobEnd::running);
  printer.abandon();
  const auto noted_by = Clock::now() + std::chrono::seconds(5);
  while (read_file(dir / "pid").empty() && Clock::now() < noted_by) ::usleep(10000);
  ASSERT_FALSE(read_file(dir / "pid").empty());
  EXPECT_EQ(::kill(std::stoi(read_file(dir / "pid")), 0), 0) << "the command runs on by itself";
}

TEST_F(HostPrinterTest, AFifoWhoseReaderDoesNotReadTakesWhatFitsAndNoMore) {
  const fs::path fifo = dir / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  HostPrinter printer(fifo.string());
  ASSERT_TRUE(printer.open());
  const std::string job(300000, 'x');
  long long taken = 0;
  for (long long n = 1; n > 0;) taken += n = printer.offer(std::string_view(job).substr(static_cast<std::size_t>(taken)));
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, static_cast<long long>(job.size()));
  EXPECT_EQ(printer.finish(), PrintJobEnd::done) << "a file's job is done when it closes";
  ::close(reader);
}

TEST_F(HostPrinterTest, IsNotReadyWhenTheSinkCannotBeOpened) {
  const std::string settings[] = {
      "",                                           // no printer configured, no lp
      (dir / "missing-dir" / "out.prn").string(),  // a file that cannot be made
      dir.string(),                                 // a directory
      "|no-such-print-command-here -d office",      // a command that is not there
      "|   ",                                       // no command at all
  };
  for (const std::string& setting : settings) {
    SCOPED_TRACE(setting);
    HostPrinter printer(setting);
    EXPECT_EQ(printer.status(), HostPrinter::status_not_ready);
    EXPECT_FALSE(printer.open());
    EXPECT_EQ(printer.offer("lost"), -1);
    EXPECT_EQ(printer.finish(), PrintJobEnd::done) << "no job was open";
  }
  EXPECT_TRUE(reads_as_ready(HostPrinter::status_ready));
  EXPECT_TRUE(reads_as_not_ready(HostPrinter::status_not_ready));
}

TEST_F(HostPrinterTest, AFileNameIsTakenFromWhereTheProgramStarted) {
  const fs::path start = fs::current_path();
  fs::current_path(dir);
  HostPrinter printer("relative.prn");
  fs::create_directory(dir / "elsewhere");
  fs::current_path(dir / "elsewhere");
  print_jobs(printer, {"x"});
  fs::current_path(start);
  EXPECT_EQ(read_file(dir / "relative.prn"), "x");
}

TEST_F(HostPrinterTest, TheDefaultIsLpWhenItIsOnThePath) {
  const ScopedEnv path("PATH", dir.string());
  {
    const ScopedEnv printer("CORVINA_PRINTER", std::nullopt);
    EXPECT_EQ(HostPrinter::configured_setting(), "");
    write_file(dir / "lp", "#!/bin/sh\n", fs::perms::owner_all);
    EXPECT_EQ(HostPrinter::configured_setting(), "|lp");
  }
  {
    const ScopedEnv printer("CORVINA_PRINTER", "");
    EXPECT_EQ(HostPrinter::configured_setting(), "|lp");
  }
  const ScopedEnv printer("CORVINA_PRINTER", "/dev/null");
  EXPECT_EQ(HostPrinter::configured_setting(), "/dev/null");
}

// The printer the program makes from its environment: CORVINA_PRINTER as it was at
// the start, the default looked for on the PATH only once the printer is used.
TEST_F(HostPrinterTest, TheProgramsPrinterLooksForLpOnlyWhenUsed) {
  const ScopedEnv path("PATH", dir.string());
  {
    const ScopedEnv printer("CORVINA_PRINTER", std::nullopt);
    HostPrinter lazy(HostPrinter::FromEnvironment{});
    write_file(dir / "lp", "#!/bin/sh\ncat >/dev/null\n", fs::perms::owner_all);
    EXPECT_EQ(lazy.status(), HostPrinter::status_ready);
    fs::remove(dir / "lp");
    HostPrinter none(HostPrinter::FromEnvironment{});
    EXPECT_EQ(none.status(), HostPrinter::status_not_ready);
  }
  const fs::path start = fs::current_path();
  fs::current_path(dir);
  const ScopedEnv printer("CORVINA_PRINTER", "relative.prn");
  HostPrinter named(HostPrinter::FromEnvironment{});
  fs::current_path(start);
  print_jobs(named, {"y"});
  EXPECT_EQ(read_file(dir / "relative.prn"), "y");
}

}  // namespace
}  // namespace corvina::platform
