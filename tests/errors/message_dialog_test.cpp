/*
 * Checks message_dialog for its layout, the keys accepted in each mode, and the restoring of the
 * screen. The message code selects the text, while the mode selects which keys close the box and
 * what is returned. Layout is read while the box is held open by a key script that has run out;
 * the key tests supply an accepted key and look at the returned capital.
 */
#include "errors/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program_values.h"
#include "common/work_regions.h"
#include "tests/errors/dialog_test_support.h"
#include "ui/primitives.h"

namespace corvina::test {
namespace {

using MessageDialog = DialogTest;

// One message with its expected frame and lines. The columns are screen columns, not offsets into
// the box.
struct BoxCase {
  int code;
  int mode;
  int top, left, height, width;
  struct Line {
    int column;
    std::string text;
  };
  std::vector<Line> lines;  // on rows top + 1, top + 3, ...
};

// With m as the longest line, the expected boxes have left (76 - m) / 2, width m + 6 and height 2
// * lines + 1. "Disk full - insert new" has 22 characters, which gives left 27, width 28 and, for
// three lines, height 7. Shorter lines are centred: the 14 characters of "disk in drive." start at
// 30 + (22 - 14) / 2 = 34.
TEST_F(MessageDialog, BoxIsPlacedSizedAndFilledAsWorkedOut) {
  // The release message prints this value as its second line, so it has to be set before the
  // dialog opens.
  program().release_number = 1104;
  const std::vector<BoxCase> cases = {
      {msg_disk_full, respond_continue_abort, 9, 27, 7, 28,
       {{30, "Disk full - insert new"}, {34, "disk in drive."}, {31, "(C)ontinue  (A)bort"}}},
      {msg_target_exists, respond_target_exists, 9, 23, 9, 35,
       {{26, "Target file exists - Select:"},
        {29, "(S)kip one - Skip (A)ll"},
        {29, "(R)eplace older file(s)"},
        {26, "Overwrite (1) (O)verwrite all"}}},
      // The widest box in use.
      {msg_help_not_here, respond_continue_abort, 9, 21, 7, 40,
       {{24, "Help file not in current directory"},
        {26, "Search drives for help file ?"},
        {31, "(C)ontinue  (A)bort"}}},
      {msg_release_number, respond_any_key, 9, 25, 7, 31,
       {{33, "Release number"}, {38, "1104"}, {28, "Press any key to continue"}}},
      {msg_listing_truncated, respond_any_key, 9, 24, 7, 34,
       {{28, "Limited available memory -"},
        {27, "Directory listing truncated."},
        {28, "Press any key to continue"}}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    fill_screen();
    sim.speaker.beeps = 0;
    open_until_keys_run_out([&] { message_dialog(c.code, frame_color, text_color, c.mode); });
    expect_box(c.top, c.left, c.height, c.width);
    for (std::size_t j = 0; j < c.lines.size(); ++j) {
      const int row = c.top + 1 + 2 * static_cast<int>(j);
      expect_text(row, c.lines[j].column, c.lines[j].text);
      // A blank line separates consecutive lines.
      if (j + 1 < c.lines.size()) {
        // Starts two columns in from either side to leave out the frame: for the box of width 28
        // this is 24 blanks from column 29.
        EXPECT_EQ(sim.text(row + 1, c.left + 2, c.width - 4), std::string(c.width - 4, ' '));
      }
    }
    EXPECT_EQ(sim.speaker.beeps, 1);
    EXPECT_FALSE(sim.machine.video.cursor_on_screen());
  }
}

struct KeyCase {
  int mode;
  std::string typed;
  int result;
};

// The same message is used for every case, so the differences come from the mode alone. In "xc1r"
// three keys are refused before r answers, and in "21" the 2 is refused and the 1 accepted.
TEST_F(MessageDialog, OnlyTheModesKeysCloseItInEitherCase) {
  const std::vector<KeyCase> cases = {
      {respond_retry_abort, "xc1r", 'R'},
      {respond_retry_abort, "A", 'A'},
      {respond_any_key, "x", 'X'},
      {respond_continue_abort, "rsc", 'C'},
      {respond_continue_abort, "a", 'A'},
      {respond_retry_abort_continue, "xoc", 'C'},
      {respond_retry_abort_continue, "r", 'R'},
      {respond_target_exists, "xcs", 'S'},
      {respond_target_exists, "a", 'A'},
      {respond_target_exists, "r", 'R'},
      {respond_target_exists, "21", '1'},
      {respond_target_exists, "o", 'O'},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " keys " + c.typed);
    // The wait counter runs on from case to case, so only the difference is compared.
    const int waits_before = sim.keys.waits();
    sim.keys.push_text(c.typed);
    EXPECT_EQ(message_dialog(msg_target_exists, frame_color, text_color, c.mode), c.result);
    EXPECT_EQ(sim.keys.remaining(), 0u);
    // One wait for each typed key shows that refused keys are read singly and that the dialog
    // stops at the first accepted one.
    EXPECT_EQ(sim.keys.waits() - waits_before, static_cast<int>(c.typed.size()));
  }
}

TEST_F(MessageDialog, AnyKeyModeTakesAFunctionKeyAsZero) {
  sim.keys.push(key::f1);
  EXPECT_EQ(message_dialog(msg_read_aborted, frame_color, text_color, respond_any_key), 0);
}

// Any-key mode returns the capital of the letter typed, so a caller can still treat 'R' as a retry
// although the mode accepts other keys too.
TEST_F(MessageDialog, SameDirectoryInAnyKeyModeStillTellsRetryApart) {
  sim.keys.push_text("r");
  EXPECT_EQ(message_dialog(msg_same_directory, frame_color, text_color, respond_any_key), 'R');
}

// The waiting a would mean Abort in this mode. It must be thrown away, or a key typed before the
// box appeared would answer a question the user had not seen.
TEST_F(MessageDialog, KeysTypedAheadAreNeverTheAnswer) {
  sim.keys.push(key::lower_a, 0, true);
  sim.keys.push_text("c");
  EXPECT_EQ(message_dialog(msg_disk_full, frame_color, text_color, respond_continue_abort), 'C');
  EXPECT_EQ(sim.keys.remaining(), 0u);
}

TEST_F(MessageDialog, AModeWithoutKeysOfItsOwnClosesOnAnyKey) {
  // There is no mode 3; a dialog asked for it must still be closable.
  sim.keys.push_text("q");
  EXPECT_EQ(message_dialog(msg_disk_full, frame_color, text_color, 3), 'Q');
}

// Tests the restore twice, over the plain pattern and over an open popup. The message box with its
// shadow reaches past the right edge of the browser box, so both kinds of cell have to come back.
TEST_F(MessageDialog, PutsBackTheScreenAndABrowserBoxBeneath) {
  const auto before = snapshot();
  sim.keys.push_text("s");
  message_dialog(msg_target_exists, frame_color, text_color, respond_target_exists);
  EXPECT_EQ(snapshot(), before);

  // A browser box (save area 0) stays intact under a message box (save area 1000).
  const RegionLease browser_save(region_box_save);
  const PopupBox browser_box{.top = 8,
                             .left = 20,
                             .height = 9,
                             .width = 40,
                             .frame_color = 0x1F,
                             .text_color = 0x1F,
                             .save = &browser_save};
  open_popup_box(browser_box);
  set_text_attr(0x1F);
  place_cursor(22, 10);
  // Text is written before the snapshot so that the comparison covers more than an empty box.
  write_text("browser box text");
  const auto with_browser_box = snapshot();
  sim.keys.push_text("c");
  message_dialog(msg_help_not_here, frame_color, text_color, respond_continue_abort);
  EXPECT_EQ(snapshot(), with_browser_box);
  close_popup_box(browser_box);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace corvina::test
