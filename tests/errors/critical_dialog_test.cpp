/*
 * Runs critical_error_dialog on the simulated machine and checks the box, the beeps, the keys it
 * reads and the value it returns. The key script decides how a call ends: an accepted key lets the
 * dialog return with the screen put back, while a used-up script makes it throw with the box still
 * drawn, which is when position and text are read. The error record filled by
 * record_critical_error and emptied by take_critical_error is shared between calls, so clearing,
 * recording and opening must happen in that order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/critical.h"
#include "errors/messages.h"
#include "common/program_values.h"
#include "common/work_regions.h"
#include "tests/errors/dialog_test_support.h"
#include "ui/primitives.h"

namespace corvina::test {
namespace {

using CriticalDialog = DialogTest;

platform::CriticalError critical(std::uint16_t code) { return {false, 2, code}; }

// The longest line, the 24-character title, sets the size: left is (74 - 24) / 2 = 25 and width is
// 24 + 6 = 30. Three lines with a blank row between them and the frame around them give height 7.
// Shorter lines are centred under the title: 15 characters start at 28 + (24 - 15) / 2 = 32.
TEST_F(CriticalDialog, DriveNotReadyBoxHasTheWorkedSize) {
  open_until_keys_run_out([] {
    critical_error_dialog(frame_color, text_color, device_disk, respond_retry_abort, 21, "");
  });
  expect_box(9, 25, 7, 30);
  expect_text(10, 28, "****** Disk Error ******");
  expect_text(12, 32, "Drive not ready");
  expect_text(14, 32, "(R)etry  (A)bort");
  EXPECT_EQ(sim.speaker.beeps, 1);
  EXPECT_FALSE(sim.machine.video.cursor_on_screen());
}

struct NameCase {
  const char* what;
  int recorded;       // put in the record by the handler, 0 for none
  int error_number;   // the caller's argument
  int runtime_error;  // the runtime's last error number
  std::string name;
};

// The first nonzero source wins: the record, then the argument, then the runtime's number. A
// number outside the table does not fall through to the next source: 50 in the record gives
// "Unknown error" although the argument 2 is there to be used.
TEST_F(CriticalDialog, NamesTheErrorFromRecordArgumentOrRuntime) {
  const std::vector<NameCase> cases = {
      {"recorded error first", 21, 2, 3, "Drive not ready"},
      {"recorded above 36", 50, 2, 3, "Unknown error"},
      {"the caller's number", 0, 19, 3, "Disk write protected"},
      {"caller's number above 36", 0, 37, 3, "Unknown error"},
      {"caller's number below 1", 0, -4, 3, "Unknown error"},
      {"lock violation", 0, 33, 0, "Lock violation"},
      {"last of the table", 0, 35, 0, "FCB unavailable"},
      {"runtime error number", 0, 0, 3, "Path not found"},
      {"runtime error out of range", 0, 0, 80, "Unknown error"},
      {"no error anywhere", 0, 0, 0, "Unknown error"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the record first, so that a case with recorded 0 really starts without one and
    // reaches the argument or the runtime number.
    take_critical_error();
    if (c.recorded != 0) record_critical_error(critical(static_cast<std::uint16_t>(c.recorded)));
    sim.machine.runtime.set_last_error(c.runtime_error);
    // Repaints the pattern over the box the previous case left open; otherwise an old name on row
    // 12 could satisfy the search.
    fill_screen();
    open_until_keys_run_out([&] {
      critical_error_dialog(frame_color, text_color, device_disk, respond_any_key,
                            c.error_number, "");
    });
    EXPECT_NE(sim.row(12).find(c.name), std::string::npos) << sim.screen();
    EXPECT_EQ(take_critical_error(), 0) << "the dialog takes the record";
  }
}

// The extra text adds a fourth line and, once cut to 35 characters, is the longest one, so it sets
// the width of the box.
TEST_F(CriticalDialog, ExtraTextIsCutTo35CharactersWithoutChangingTheCallersString) {
  const std::string extra = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
  ASSERT_EQ(extra.size(), 40u);
  const std::string copy = extra;
  open_until_keys_run_out([&] {
    critical_error_dialog(frame_color, text_color, device_disk, respond_retry_abort_continue, 2,
                          extra.c_str());
  });
  // m = 35: left (74 - 35) / 2 = 19, width 41; four rows.
  expect_box(9, 19, 9, 41);
  expect_text(14, 22, extra.substr(0, 35));
  // Column 57 is 22 + 35, the first cell after the cut text. A blank there shows that the 36th
  // character was not drawn.
  EXPECT_EQ(sim.ch(14, 57), ' ');
  expect_text(16, 25, "(R)etry  (A)bort  (C)ontinue");
  EXPECT_EQ(extra, copy);
}

TEST_F(CriticalDialog, KeysOutsideTheModeAreIgnoredAndTheCapitalIsReturned) {
  // In this mode x and r are passed over and c ends the dialog, returned as a capital.
  sim.keys.push_text("xrc");
  EXPECT_EQ(critical_error_dialog(frame_color, text_color, device_disk, respond_continue_abort,
                                  21, ""),
            'C');
  // The letter a would be a valid answer in this mode, so getting 'R' shows that the waiting key
  // was dropped and not merely refused.
  sim.keys.push(key::lower_a, 0, true);  // typed ahead: not the answer
  sim.keys.push_text("r");
  EXPECT_EQ(critical_error_dialog(frame_color, text_color, device_disk, respond_retry_abort, 21,
                                  ""),
            'R');
  // A function key carries no character, so any-key mode closes on it and returns 0.
  sim.keys.push(key::f1);
  EXPECT_EQ(critical_error_dialog(frame_color, text_color, device_disk, respond_any_key, 21,
                                  nullptr),  // no extra text at all
            0);
  EXPECT_EQ(sim.keys.remaining(), 0u);
}

// The dialog opens over another popup, so its own save area must not overlap the one leased here.
// With four lines it covers rows 9 to 17 while the browser box ends at row 16, so cells inside and
// below that box have to come back.
TEST_F(CriticalDialog, PutsBackTheScreenAndLeavesTheTextColourSet) {
  const auto before = snapshot();
  const RegionLease browser_save(region_box_save);
  const PopupBox browser_box{.top = 8,
                             .left = 20,
                             .height = 9,
                             .width = 40,
                             .frame_color = 0x1F,
                             .text_color = 0x1F,
                             .save = &browser_save};
  open_popup_box(browser_box);
  const auto with_browser_box = snapshot();
  sim.keys.push_text("a");
  critical_error_dialog(frame_color, text_color, device_disk, respond_retry_abort, 21,
                        "File Already Exists");
  EXPECT_EQ(snapshot(), with_browser_box);
  EXPECT_EQ(sim.machine.console.text_attr(), text_color);
  // Closing in reverse order matters: the browser box holds the screen from before either box was
  // opened.
  close_popup_box(browser_box);
  EXPECT_EQ(snapshot(), before);
}

// With a printer device the status is tested before anything is drawn. Zero therefore means there
// is nothing to report, and a print loop can call the dialog without a visible effect.
TEST_F(CriticalDialog, ReadyPrinterGivesZeroWithoutSoundOrScreen) {
  sim.printer.status_byte = 0x90;  // selected, not busy
  const auto before = snapshot();
  EXPECT_EQ(critical_error_dialog(frame_color, text_color, device_printer, respond_retry_abort,
                                  0, ""),
            0);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(sim.speaker.beeps, 0);
  EXPECT_EQ(sim.keys.waits(), 0);
}

struct PrinterCase {
  std::uint8_t status;
  std::string text;
};

// The paper bit 0x20 is looked at first, so 0x29 is named out of paper although its other bits
// also report trouble. Without that bit, an error bit or the loss of either 0x80 or 0x10 from the
// ready value 0x90 gives "Printer not ready".
TEST_F(CriticalDialog, PrinterTroubleIsNamedOutOfPaperFirst) {
  const std::vector<PrinterCase> cases = {
      {0xB0, "Printer out of paper"},
      {0x29, "Printer out of paper"},  // busy, not selected, time-out and I/O error too
      {0x91, "Printer not ready"},     // time-out
      {0x98, "Printer not ready"},     // I/O error
      {0x10, "Printer not ready"},     // busy
      {0x80, "Printer not ready"},     // not selected
  };
  for (const PrinterCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    sim.printer.status_byte = c.status;
    sim.speaker.beeps = 0;
    fill_screen();
    // One key for two passes: r answers the first box, and the second finds the script empty and
    // throws.
    sim.keys.push_text("r");
    open_until_keys_run_out([] {
      // R re-tests the printer, as a printing loop does; the script ends on the
      // second pass, with the box open.
      while (critical_error_dialog(frame_color, text_color, device_printer,
                                   respond_retry_abort, 0, "") == 'R') {
      }
    });
    EXPECT_NE(sim.row(10).find("****** Printer Error ******"), std::string::npos);
    EXPECT_NE(sim.row(12).find(c.text), std::string::npos) << sim.screen();
    // One beep for each of the two boxes, counted from the reset above.
    EXPECT_EQ(sim.speaker.beeps, 2);
  }
}

TEST_F(CriticalDialog, PrinterBackOnLineEndsTheRetryLoop) {
  sim.printer.status_byte = 0x20;
  sim.keys.push_text("r");
  EXPECT_EQ(critical_error_dialog(frame_color, text_color, device_printer, respond_retry_abort,
                                  0, ""),
            'R');
  sim.printer.status_byte = 0x90;
  EXPECT_EQ(critical_error_dialog(frame_color, text_color, device_printer, respond_retry_abort,
                                  0, ""),
            0);
}

}  // namespace
}  // namespace corvina::test
