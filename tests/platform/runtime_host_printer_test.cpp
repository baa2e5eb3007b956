// The host printer: a file appended to, or a command each print job is piped into.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host/printer_sink.h"
#include "tests/platform/runtime_test_support.h"

namespace corvina::platform {
namespace {

namespace fs = std::filesystem;
using namespace testing;  // ScopedEnv, TempDir, read_file, write_file

// How the printer form of the error dialog reads a status byte.
bool reads_as_ready(std::uint8_t status) {
  return (status & 0x20) == 0 && (status & 0x09) == 0 && (status & 0x80) != 0 && (status & 0x10) != 0;
}
bool reads_as_not_ready(std::uint8_t status) { return (status & 0x20) == 0 && !reads_as_ready(status); }

class HostPrinterTest : public ::testing::Test {
 protected:
  // Prints each job and returns what the sink ended up holding in `out`.
  static void print_jobs(HostPrinter& printer, std::initializer_list<std::string_view> jobs) {
    for (const std::string_view job : jobs) {
      ASSERT_TRUE(printer.open());
      EXPECT_EQ(printer.status(), HostPrinter::status_ready);
      EXPECT_TRUE(printer.write(job));
      printer.close();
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
  // close() waits for the command, so the output is complete when it returns.
  EXPECT_EQ(read_file(out), "first\r\n" + std::string(100000, 'x'));
  EXPECT_EQ(read_file(runs), "run\nrun\n");
}

TEST_F(HostPrinterTest, ACommandThatStopsReadingFailsTheWriteAndNothingElse) {
  HostPrinter printer("|true");
  ASSERT_TRUE(printer.open());
  bool failed = false;
  for (int i = 0; i < 100 && !failed; ++i) failed = !printer.write(std::string(65536, 'x'));
  EXPECT_TRUE(failed);
  printer.close();
  EXPECT_EQ(printer.status(), HostPrinter::status_ready);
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
    EXPECT_FALSE(printer.write("lost"));
    printer.close();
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

}  // namespace
}  // namespace corvina::platform
