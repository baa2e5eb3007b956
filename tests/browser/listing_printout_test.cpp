// Ctrl+L: the listing printed 56 rows to a page, compared byte for byte with what a
// PC printer gets, and the printer check before each page.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/bios/key_table.h"
#include "tests/browser/browser_fixture.h"
#include "tests/support/local_time.h"

namespace corvina::test {
namespace {

constexpr std::uint16_t ctrl_l = platform::key_code("Ctrl+L");
// The status byte of a printer that is not ready; the tests use 0x90 for one that is. Both have
// 0x10 set, so that bit alone does not tell them apart.
constexpr std::uint8_t printer_off = 0x08 | 0x10;

// A file row as the listing shows it: a file of `size` bytes written on 15 January
// 2024 at 12:00, with only A set.
std::string file_row(const std::string& base, const std::string& ext, int size, char mark = ' ') {
  char text[64];
  // The row is 46 columns wide for a base of up to 8 and an extension of up to 3 characters. These
  // widths pad but do not cut, so longer names would shift the columns after them.
  std::snprintf(text, sizeof text, "%c %-8s %-3s %8d  1/15/24 12:00pm ...A ", mark, base.c_str(), ext.c_str(), size);
  return text;
}
std::string printed_row(const std::string& row) { return "    " + row + "\r\n"; }

std::string header(const std::string& path, int page, int pages, int files, const std::string& total,
                   const std::string& date = "1/15/2024", const std::string& order = "Alpha") {
  char line[256];
  // The path field is exactly 46 columns: a shorter path is padded and a longer one cut, so "Page"
  // stays in its column.
  std::snprintf(line, sizeof line, "    %-46.46s             Page %d of %d \r\n", path.c_str(), page, pages);
  std::string out = line;
  // The total is padded to 11 columns, and the second line break leaves the blank line above the
  // rows. Callers pass the total as text because the listing puts commas in it.
  std::snprintf(line, sizeof line, "    Date: %s   Files: %d   Sort Order: %s  Total: %-11s\r\n\r\n", date.c_str(),
                files, order.c_str(), total.c_str());
  return out + line;
}

class ListingPrintout : public BrowserFixture {
 protected:
  // Files F01.TXT ... of 5 bytes each, listed by name.
  void make_numbered_files(int count, const std::filesystem::path& dir = {}) {
    for (int i = 1; i <= count; ++i) {
      char name[16];
      // Two digits keep name order equal to number order up to 99, which rows() relies on.
      std::snprintf(name, sizeof name, "f%02d.txt", i);
      const auto path = sim.write_file((dir / name).string(), "12345");
      // Access and modification time are both set to local noon, the date and time file_row() has
      // built in.
      const timespec times[2] = {{local_time(2024, 1, 15, 12, 0), 0}, {local_time(2024, 1, 15, 12, 0), 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
  }
  // Both ends are included: rows(57, 57) is one row.
  std::string rows(int from, int to) const {
    std::string out;
    for (int i = from; i <= to; ++i) {
      char base[8];
      std::snprintf(base, sizeof base, "F%02d", i);
      out += printed_row(file_row(base, "TXT", 5));
    }
    return out;
  }
};

// 56 files must fill one page with no empty second one; the 57th opens page 2. Both headers give
// the figures of the whole listing, for 57 files a total of 285.
TEST_F(ListingPrintout, FiftySixRowsAPageEachUnderItsHeader) {
  for (const int files : {56, 57}) {
    SCOPED_TRACE(files);
    sim.printer.output.clear();
    // The drive is emptied between the passes so that each lists only its own files.
    std::filesystem::remove_all(sim.drive_dir('C'));
    std::filesystem::create_directories(sim.drive_dir('C'));
    make_numbered_files(files);
    type({key::f9, ctrl_l});
    browse_until_waiting();
    const std::string total = std::to_string(5 * files);
    const std::string expected =
        files == 56 ? header("C:\\*.*", 1, 1, 56, total) + rows(1, 56) + "\f"
                    : header("C:\\*.*", 1, 2, 57, total) + rows(1, 56) + "\f" + header("C:\\*.*", 2, 2, 57, total) +
                          rows(57, 57) + "\f";
    EXPECT_EQ(sim.printer.output, expected);
    // The counter runs on over both passes: 1 after the first, 2 after the second, although that
    // one printed two pages.
    EXPECT_EQ(sim.printer.jobs, files == 56 ? 1 : 2) << "one job a command";
  }
}

TEST_F(ListingPrintout, ShowsWhatItDoesOnThePathLineAndPutsThePathBack) {
  make_numbered_files(3);
  std::string while_printing;
  // Sampled while bytes reach the printer, since the message is gone again once the browser waits
  // for a key.
  sim.printer.on_write = [&](std::string_view) { while_printing = path_line(); };
  type({key::f9, ctrl_l});
  browse_until_waiting();
  EXPECT_EQ(while_printing, " Printing Directory ...  Esc to abort         ");
  // Seven characters and 39 spaces fill the 46 columns, so no rest of the longer message may stay
  // behind.
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
  EXPECT_EQ(bar_row(), list_top);
}

TEST_F(ListingPrintout, MarksSortOrderTotalAndTheDateAsTheyStand) {
  make_numbered_files(2);
  sim.write_file("big.dat", std::string(1234, 'x'));
  // tm_year counts from 1900 and tm_mon from 0, so this is 5 March 1992, printed as 3/5/1992.
  sim.clock.now.tm_year = 92;
  sim.clock.now.tm_mon = 2;
  sim.clock.now.tm_mday = 5;
  // By name: the bar from the drive rows down to BIG.DAT, marked.
  type({key::f9, key::down, key::down, key::ctrl_m, ctrl_l});
  browse_until_waiting();
  const std::string& out = sim.printer.output;
  ASSERT_FALSE(out.empty());
  // The text between the first line break and the blank line, which is the header's second line.
  const std::string second_line = out.substr(out.find("\r\n") + 2, out.find("\r\n\r\n") - out.find("\r\n") - 2);
  // 1234 + 5 + 5 is 1,244: the total has a comma, the size in the file's row has none.
  EXPECT_EQ(second_line, "    Date: 3/5/1992   Files: 3   Sort Order: Alpha  Total: 1,244      ");
  // The match ends after the size because the time of BIG.DAT is not fixed by the test.
  EXPECT_NE(out.find("    \xfb BIG      DAT     1234 "), std::string::npos) << out;
}

TEST_F(ListingPrintout, ASearchPathOf46CharactersOrMoreIsCut) {
  const std::filesystem::path deep = "abcdefgh/ijklmnop/qrstuvwx/yzabcdef/ghijklmn";
  std::filesystem::create_directories(sim.drive_dir('C') / deep);
  make_numbered_files(1, deep);
  sim.machine.dos.change_directory("\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\YZABCDEF\\GHIJKLMN");
  type({ctrl_l});
  browse_until_waiting();
  const std::string path = "C:\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\YZABCDEF\\GHIJKLMN\\*.*";
  // The path has 51 characters, so the cut drops the last five. Without this check a shorter path
  // would pass with nothing cut.
  ASSERT_GT(path.size(), 46u);
  EXPECT_EQ(sim.printer.output.substr(0, sim.printer.output.find("\r\n") + 2),
            "    " + path.substr(0, 46) + "             Page 1 of 1 \r\n");
}

// Drive rows alone are nothing to print.
TEST_F(ListingPrintout, AListingWithoutFilesOrDirectoriesPrintsNothingAtAll) {
  sim.printer.status_byte = printer_off;  // not even the printer is asked
  type({ctrl_l});
  browse_until_waiting();
  EXPECT_EQ(sim.printer.output, "");
  EXPECT_EQ(sim.printer.jobs, 0);
  EXPECT_EQ(sim.speaker.beeps, 0);
}

TEST_F(ListingPrintout, EscDuringAPageLetsItFinishAndStopsAtTheNext) {
  make_numbered_files(99);
  // Esc is pressed once, at the first write, while page 1 is going out.
  sim.printer.on_write = [this](std::string_view) {
    sim.keys.push(key::esc, 0, true);
    sim.printer.on_write = nullptr;
  };
  type({key::f9, ctrl_l});
  browse_until_waiting();
  // The first form feed ends page 1; the second is sent when Esc is noticed at the start of page
  // 2.
  EXPECT_EQ(sim.printer.output, header("C:\\*.*", 1, 2, 99, "495") + rows(1, 56) + "\f" + "\f");
}

TEST_F(ListingPrintout, APrinterThatIsOffIsFoundBeforeEachPage) {
  make_numbered_files(60);
  sim.printer.status_byte = printer_off;
  std::string dialog;
  sim.keys.push(key::f9);
  sim.keys.push(ctrl_l);
  // Actions run at their place in the key script, so this one sees the dialog before the "a"
  // answers it.
  sim.keys.push_action([&] { dialog = sim.screen(); });
  sim.keys.push_text("a");
  browse_until_waiting();
  EXPECT_NE(dialog.find("Printer not ready"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("(R)etry  (A)bort"), std::string::npos) << dialog;
  EXPECT_EQ(sim.printer.output, "") << "Abort leaves without any output";
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));

  // Going off as the first page goes out, it is found before the second; switched
  // on again, Retry goes on with that page.
  sim.printer.status_byte = 0x90;
  sim.printer.on_write = [this](std::string_view) { sim.printer.status_byte = printer_off; };
  type({key::f9, ctrl_l});
  sim.keys.push_action([this] {
    // The hook has to go as well, or the output of page 2 would switch the printer off again.
    sim.printer.on_write = nullptr;
    sim.printer.status_byte = 0x90;
  });
  sim.keys.push_text("r");
  browse_until_waiting();
  EXPECT_EQ(sim.printer.output, header("C:\\*.*", 1, 2, 60, "300") + rows(1, 56) + "\f" +
                                    header("C:\\*.*", 2, 2, 60, "300") + rows(57, 60) + "\f");
}

TEST_F(ListingPrintout, APageThePrinterDidNotTakeIsPrintedAgainAfterRetry) {
  make_numbered_files(60);
  // The printer takes 100 bytes, which end within the header's second line, and then fails. Retry
  // starts the page over, so the output holds those 100 bytes followed by the whole of page 1.
  sim.printer.fail_after = 100;
  std::string dialog;
  type({key::f9, ctrl_l});
  sim.keys.push_action([&] {
    dialog = sim.screen();
    sim.printer.fail_after = -1;
  });
  sim.keys.push_text("r");
  browse_until_waiting();
  EXPECT_NE(dialog.find("Printer not ready"), std::string::npos) << dialog;
  const std::string first = header("C:\\*.*", 1, 2, 60, "300") + rows(1, 56) + "\f";
  EXPECT_EQ(sim.printer.output, first.substr(0, 100) + first + header("C:\\*.*", 2, 2, 60, "300") + rows(57, 60) + "\f");
}

// The listing is printed only when the printer took the whole job; one it did not
// take is not ready, and Retry prints it again from its first page.
TEST_F(ListingPrintout, AJobThePrinterDidNotTakeIsNotReadyAndRetryPrintsItAgain) {
  make_numbered_files(3);
  // Here every byte is taken and only the job as a whole fails, so the full listing is already in
  // the output when the dialog opens.
  sim.printer.job_succeeds = false;
  std::string dialog;
  type({key::f9, ctrl_l});
  sim.keys.push_action([&] {
    dialog = sim.screen();
    sim.printer.job_succeeds = true;
  });
  sim.keys.push_text("r");
  browse_until_waiting();
  EXPECT_NE(dialog.find("Printer not ready"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("(R)etry  (A)bort"), std::string::npos) << dialog;
  const std::string once = header("C:\\*.*", 1, 1, 3, "15") + rows(1, 3) + "\f";
  EXPECT_EQ(sim.printer.output, once + once);
  EXPECT_EQ(sim.printer.jobs, 2);
  EXPECT_EQ(sim.printer.taken, 1);

  sim.printer.output.clear();
  sim.printer.job_succeeds = false;
  type({key::f9, ctrl_l});
  sim.keys.push_text("a");
  browse_until_waiting();
  // Abort leaves the one copy already sent and prints no second.
  EXPECT_EQ(sim.printer.output, once);
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
}

// Esc works while the printer takes nothing and while its command finishes; what
// waits for the printer shows "Printing Directory" on the path line.
TEST_F(ListingPrintout, EscWhileWaitingForThePrinterStopsThePrintout) {
  make_numbered_files(60);
  sim.printer.stalled = true;
  std::string shown;
  int shows = 0;
  // Esc comes at the third display of the message, so the browser has to keep updating the screen
  // while it waits. Other screens are not counted.
  sim.keys.on_show = [&] {
    if (path_line().find("Printing") == std::string::npos) return;
    shown = path_line();
    if (++shows == 3) sim.keys.push(key::esc, 0, true);
  };
  type({key::f9, ctrl_l});
  const std::uint64_t start = sim.clock.ms;
  browse_until_waiting();
  // Measured on the simulated clock: Esc must end the wait within a second.
  EXPECT_LT(sim.clock.ms - start, 1000u);
  EXPECT_EQ(sim.printer.output, "");
  EXPECT_EQ(sim.printer.abandoned, 1);
  EXPECT_NE(shown.find("Printing Directory ...  Esc to abort"), std::string::npos) << shown;
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));

  sim.printer.stalled = false;
  // Now the printer takes the data but its command runs on for a minute. The count of displays
  // starts again at 0, as Esc is pressed only when it reaches 3.
  sim.printer.runs_on_ms = 60000;
  shows = 0;
  type({key::f9, ctrl_l});
  const std::uint64_t second = sim.clock.ms;
  browse_until_waiting();
  EXPECT_LT(sim.clock.ms - second, 1000u);
  // Counted over both printouts, neither of which was taken.
  EXPECT_EQ(sim.printer.abandoned, 2);
  EXPECT_EQ(sim.printer.taken, 0);
  EXPECT_EQ(sim.speaker.beeps, 0) << "a command left to run is no failure";
}

// Esc at a page start sends a form feed; a printer that takes not even that ends
// the printout, and what it left is not the next printout's "not ready".
TEST_F(ListingPrintout, EscWithAPrinterThatTakesNotEvenTheFormFeed) {
  make_numbered_files(60);
  bool pressed = false;
  sim.printer.on_write = [&](std::string_view bytes) {
    if (!pressed) sim.keys.push(key::esc, 0, true);
    pressed = true;
    // Only a write of a lone form feed matches, the one Esc causes at the start of page 2. It
    // stalls the printer, so the output ends with the form feed of page 1 and has no second.
    if (bytes == "\f") sim.printer.stalled = true;
  };
  type({key::f9, ctrl_l});
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 0);
  EXPECT_EQ(sim.printer.output, header("C:\\*.*", 1, 2, 60, "300") + rows(1, 56) + "\f");

  sim.printer.on_write = nullptr;
  sim.printer.stalled = false;
  sim.printer.output.clear();
  type({key::f9, ctrl_l});
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 0) << "no printer check found a failure";
  // Four spaces are the left margin of a new header, so the second printout did start.
  EXPECT_EQ(sim.printer.output.substr(0, 4), "    ");
}

}  // namespace
}  // namespace corvina::test
