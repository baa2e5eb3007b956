// Printing one file on the simulated printer, compared byte for byte with the pages
// a PC printer gets: the header, LF before CR on ordinary lines, the folds under the
// line's indentation, the form feeds, and the printer checks with their answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/key_table.h"
#include "tests/support/program_fixture.h"
#include "view/print_file.h"

namespace corvina::test {
namespace {

constexpr int frame = 0x4F;
constexpr int text = 0x70;
constexpr std::uint8_t printer_off = 0x08 | 0x10;  // I/O error: not ready

// The clock of the simulated machine: Monday 15 January 2024, 12:00.
const std::string noon_header = "File: TEST.TXT        Date:  1/15/2024    Time: 12:00 pm               Page: ";

std::string head(int page, const std::string& header = noon_header) {
  return header + std::to_string(page) + "\r\n\r\n";
}
// An ordinary printed line: its text, then LF and CR.
std::string printed(const std::string& line) { return line + "\n\r"; }
std::string lines_text(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + "\n";
  return out;
}
std::string lines_printed(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += printed("line " + std::to_string(i));
  return out;
}

class PrintFile : public ProgramFixture {
 protected:
  PrintFile() { allocate_listing_buffer(); }
  int print(const std::string& content) {
    sim.write_file("test.txt", content);
    return print_file("TEST.TXT", frame, text);
  }
};

TEST_F(PrintFile, PagesOf63LinesUnderAHeaderEachEndedByAFormFeed) {
  struct Case {
    const char* what;
    std::string content;
    std::string expected;
  };
  const Case cases[] = {
      {"63 lines: one page", lines_text(1, 63), head(1) + lines_printed(1, 63) + "\f"},
      {"64 lines: a second page for the last", lines_text(1, 64),
       head(1) + lines_printed(1, 63) + "\f" + head(2) + lines_printed(64, 64) + "\f"},
      {"126 lines: no empty page after the last", lines_text(1, 126),
       head(1) + lines_printed(1, 63) + "\f" + head(2) + lines_printed(64, 126) + "\f"},
      {"an empty file: nothing at all", "", ""},
      {"CR LF in the file, and a last line without a line end", "one\r\n\r\ntwo",
       head(1) + printed("one") + printed("") + "two\r" + "\f"},
      {"a line of 79", std::string(79, 'a') + "\n", head(1) + printed(std::string(79, 'a')) + "\f"},
      {"a line of 80 is folded before its line feed", std::string(80, 'a') + "\n",
       head(1) + std::string(80, 'a') + "\r\n" + "\r\r\n" + "\f"},
      {"a line of 100 under an indentation of 4", "    " + std::string(96, 'b') + "\n",
       head(1) + "    " + std::string(76, 'b') + "\r\n" + "    " + std::string(20, 'b') + "\r\r\n" + "\f"},
      {"a line of 200 in three", std::string(80, 'c') + std::string(80, 'd') + std::string(40, 'e') + "\n",
       head(1) + std::string(80, 'c') + "\r\n" + std::string(80, 'd') + "\r\n" + std::string(40, 'e') + "\r\r\n" + "\f"},
      {"tabs are expanded before the line is measured", std::string(7, '\t') + std::string(30, 'f') + "\n",
       head(1) + std::string(56, ' ') + std::string(24, 'f') + "\r\n" + std::string(56, ' ') + std::string(6, 'f') +
           "\r\r\n" + "\f"},
      {"a line whose first 80 columns are blank goes on from the first column",
       std::string(90, ' ') + "abc\n" + "next\n",
       head(1) + std::string(80, ' ') + "\r\n" + std::string(10, ' ') + "abc\r\r\n" + printed("next") + "\f"},
      {"a line longer than 255 columns goes on as a line of its own", std::string(300, 'g') + "\n",
       head(1) + std::string(80, 'g') + "\r\n" + std::string(80, 'g') + "\r\n" + std::string(80, 'g') + "\r\n" +
           std::string(15, 'g') + "\r\r\n" + printed(std::string(45, 'g')) + "\f"},
      {"UTF-8 goes out as it is, folded by character",
       [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "\xc3\xa9";
         return s + "\n";
       }(),
       [] {
         std::string first;
         std::string rest;
         for (int i = 0; i < 80; ++i) first += "\xc3\xa9";
         for (int i = 0; i < 20; ++i) rest += "\xc3\xa9";
         return head(1) + first + "\r\n" + rest + "\r\r\n" + "\f";
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.printer.output.clear();
    EXPECT_EQ(print(c.content), print_done);
    EXPECT_EQ(sim.printer.output, c.expected);
  }
  EXPECT_EQ(sim.speaker.beeps, 0);
}

TEST_F(PrintFile, TheHeaderIsTakenFromTheClockOnceAFile) {
  sim.clock.now.tm_year = 92;
  sim.clock.now.tm_mon = 2;
  sim.clock.now.tm_mday = 5;
  sim.clock.now.tm_hour = 0;
  sim.clock.now.tm_min = 30;
  // The clock goes on while the pages print; every page keeps the first time.
  sim.printer.on_write = [this](std::string_view) { sim.clock.now.tm_hour = 13; };
  EXPECT_EQ(print(lines_text(1, 64)), print_done);
  const std::string header = "File: TEST.TXT        Date:  3/5/1992    Time: 12:30 am               Page: ";
  EXPECT_EQ(sim.printer.output, head(1, header) + lines_printed(1, 63) + "\f" + head(2, header) +
                                    lines_printed(64, 64) + "\f");
  sim.printer.output.clear();
  EXPECT_EQ(print("x\n"), print_done);
  EXPECT_EQ(sim.printer.output.substr(0, header.size() + 5),
            "File: TEST.TXT        Date:  3/5/1992    Time:  1:30 pm               Page: 1\r\n\r\n");
}

TEST_F(PrintFile, EscWaitingAtAPageEndStopsTheFileAfterItsFormFeed) {
  sim.keys.push(platform::key_code("A"), 0, true);  // another key is dropped
  EXPECT_EQ(print(lines_text(1, 200)), print_done);
  EXPECT_EQ(sim.printer.output, head(1) + lines_printed(1, 63) + "\f" + head(2) + lines_printed(64, 126) + "\f" +
                                    head(3) + lines_printed(127, 189) + "\f" + head(4) + lines_printed(190, 200) + "\f");
  sim.printer.output.clear();
  sim.keys.push(platform::key_code("Esc"), 0, true);
  EXPECT_EQ(print(lines_text(1, 200)), print_done);
  EXPECT_EQ(sim.printer.output, head(1) + lines_printed(1, 63) + "\f");
}

TEST_F(PrintFile, TheFirstPrinterCheckOffersRetryAbortAndContinue) {
  sim.printer.status_byte = printer_off;
  sim.keys.push_text("c");
  EXPECT_EQ(print("text\n"), print_skipped);
  sim.keys.push_text("xa");  // a key that is no answer is passed over
  EXPECT_EQ(print("text\n"), print_stop_all);
  EXPECT_EQ(sim.printer.output, "");
  EXPECT_EQ(sim.printer.jobs, 0);

  // Retry tests the printer again; switched on meanwhile, it prints.
  sim.keys.push_action([this] { sim.printer.status_byte = 0x90; });
  sim.keys.push_text("r");
  EXPECT_EQ(print("text\n"), print_done);
  EXPECT_EQ(sim.printer.output, head(1) + printed("text") + "\f");
  EXPECT_EQ(sim.speaker.beeps, 3);
}

TEST_F(PrintFile, APageEndWithinAFoldedLineChecksThePrinter) {
  // 61 lines, then one of 200: its first continuation ends the page.
  const std::string content = lines_text(1, 61) + std::string(200, 'z') + "\n";
  const std::string page_one = head(1) + lines_printed(1, 61) + std::string(80, 'z') + "\r\n" +
                               std::string(80, 'z') + "\r\n" + "\f";
  // The printer goes off as the first page goes out.
  sim.printer.on_write = [this](std::string_view) { sim.printer.status_byte = printer_off; };
  sim.keys.push_text("a");
  EXPECT_EQ(print(content), print_skipped);
  EXPECT_EQ(sim.printer.output, page_one);

  sim.printer.output.clear();
  sim.printer.status_byte = 0x90;
  sim.keys.push_action([this] {
    sim.printer.on_write = nullptr;
    sim.printer.status_byte = 0x90;
  });
  sim.keys.push_text("r");
  EXPECT_EQ(print(content), print_done);
  EXPECT_EQ(sim.printer.output, page_one + head(2) + std::string(40, 'z') + "\r\r\n" + "\f");
}

TEST_F(PrintFile, AFoldedLineThatFillsThePageGoesOnUnderANewHeaderWithoutACheck) {
  // 63 lines would fill the page; the first 80 columns of the 64th line end it.
  sim.printer.on_write = [this](std::string_view) { sim.printer.status_byte = printer_off; };
  EXPECT_EQ(print(lines_text(1, 62) + std::string(100, 'y') + "\n"), print_done);
  EXPECT_EQ(sim.printer.output, head(1) + lines_printed(1, 62) + std::string(80, 'y') + "\r\n" + "\f" + head(2) +
                                    std::string(20, 'y') + "\r\r\n" + "\f");
}

TEST_F(PrintFile, APrinterThatStopsTakingBytesIsNotReadyAndRetryPrintsTheFileAgain) {
  const std::string whole = head(1) + lines_printed(1, 63) + "\f" + head(2) + lines_printed(64, 70) + "\f";
  sim.printer.fail_after = 100;
  sim.keys.push_action([this] { sim.printer.fail_after = -1; });  // the printer is seen to
  sim.keys.push_text("r");
  EXPECT_EQ(print(lines_text(1, 70)), print_done);
  EXPECT_EQ(sim.printer.output, whole.substr(0, 100) + whole);
  EXPECT_EQ(sim.printer.jobs, 2);

  sim.printer.output.clear();
  sim.printer.fail_after = 10;
  sim.keys.push_text("c");
  EXPECT_EQ(print(lines_text(1, 70)), print_skipped) << "a file the printer did not take is not printed";
  EXPECT_EQ(sim.printer.output, whole.substr(0, 10));
}

// A file counts as printed only when the printer took the whole job: a print
// command that ends with another status than 0 makes the printer not ready, with
// the first check's answers.
TEST_F(PrintFile, AJobThePrinterDidNotTakeIsNotReadyWithRetryAbortAndContinue) {
  sim.printer.job_succeeds = false;
  std::vector<std::string> seen;
  sim.keys.push_action([&] { seen.push_back(sim.screen()); });
  sim.keys.push_text("c");
  EXPECT_EQ(print("text\n"), print_skipped);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("Printer not ready"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("(R)etry  (A)bort  (C)ontinue"), std::string::npos) << seen[0];

  sim.keys.push_text("a");
  EXPECT_EQ(print("text\n"), print_stop_all);

  // Retry once the command works: the file again from its start, as a new job.
  sim.printer.output.clear();
  sim.keys.push_action([this] { sim.printer.job_succeeds = true; });
  sim.keys.push_text("r");
  EXPECT_EQ(print("text\n"), print_done);
  EXPECT_EQ(sim.printer.output, head(1) + printed("text") + "\f" + head(1) + printed("text") + "\f");
  EXPECT_EQ(sim.printer.taken, 1);
}

// While the printer takes nothing the keys are read: Esc stops the file as Esc at a
// page end does, long before the printer would count as not ready.
TEST_F(PrintFile, EscWhileThePrinterTakesNothingStopsTheFile) {
  sim.printer.stalled = true;
  int offers = 0;
  sim.printer.on_write = [&](std::string_view) {
    if (++offers == 5) sim.keys.push(platform::key_code("Esc"), 0, true);
  };
  const std::uint64_t start = sim.clock.ms;
  EXPECT_EQ(print(lines_text(1, 200)), print_done);
  EXPECT_EQ(offers, 5);
  EXPECT_LT(sim.clock.ms - start, 1000u);
  EXPECT_EQ(sim.printer.output, "");
  EXPECT_EQ(sim.printer.abandoned, 1);
  EXPECT_EQ(sim.speaker.beeps, 0) << "no dialog";
}

// Ten seconds without a byte taken: not ready, and the answers of the first check.
TEST_F(PrintFile, APrinterThatTakesNothingForTenSecondsIsNotReady) {
  sim.printer.takes_at_most = 1000;
  sim.printer.on_write = [&](std::string_view) {
    if (sim.printer.output.size() >= 3000) sim.printer.stalled = true;
  };
  std::uint64_t asked_at = 0;
  std::string seen;
  sim.keys.push_action([&] {
    asked_at = sim.clock.ms;
    seen = sim.screen();
  });
  sim.keys.push_text("c");
  const std::uint64_t start = sim.clock.ms;
  EXPECT_EQ(print(lines_text(1, 2000)), print_skipped);
  EXPECT_NE(seen.find("Printer not ready"), std::string::npos) << seen;
  EXPECT_GE(asked_at - start, 10000u);
  EXPECT_LT(asked_at - start, 10200u + 200u) << "the beep's pause";
  EXPECT_GE(sim.printer.output.size(), 3000u);
  EXPECT_LT(sim.printer.output.size(), 4000u) << "nothing taken after the stall";
}

// The end of the job waits for the print command, and Esc there leaves it running.
TEST_F(PrintFile, TheEndOfAJobWaitsForTheCommandAndEscLeavesItRunning) {
  sim.printer.runs_on_ms = 2000;
  const std::uint64_t start = sim.clock.ms;
  EXPECT_EQ(print("text\n"), print_done);
  EXPECT_GE(sim.clock.ms - start, 2000u);
  EXPECT_EQ(sim.printer.taken, 1);

  sim.printer.runs_on_ms = 30000;
  int shows = 0;
  sim.keys.on_show = [&] {
    if (++shows == 10) sim.keys.push(platform::key_code("Esc"), 0, true);
  };
  const std::uint64_t second = sim.clock.ms;
  EXPECT_EQ(print("text\n"), print_done);
  EXPECT_LT(sim.clock.ms - second, 1000u);
  EXPECT_EQ(sim.printer.taken, 1);
  EXPECT_EQ(sim.printer.abandoned, 1);
}

TEST_F(PrintFile, AFileThatCannotBeOpenedPrintsNothing) {
  EXPECT_EQ(print_file("NONE.TXT", frame, text), print_done);
  EXPECT_EQ(sim.printer.output, "");
  EXPECT_EQ(sim.printer.jobs, 0);
}

}  // namespace
}  // namespace corvina::test
