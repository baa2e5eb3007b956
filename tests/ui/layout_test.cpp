/*
 * Checks the built-in screen template and scan_layout, which searches the screen for markers, each
 * a tilde and the character after it, and turns their places and attributes into LayoutPos and
 * LayoutColors. The fixture allocates the work block and shows the template; a test may then
 * overwrite cells before it scans. The scan keeps a capture of the screen in the work block,
 * blanks fixed places on the screen, and ends the program if it finds too few markers or a 40
 * column mode.
 */
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fatal_exit.h"
#include "tests/support/program_fixture.h"
#include "tests/support/template_screen.h"

namespace corvina {
namespace {

using platform::Cell;

// The main screen as a user sees it.
const char* const template_picture[25] = {
    "                                                                                ",
    "   ╔════════════════════════════════════════════════════════════════════════╗   ",
    "   ║                         Marrowgate - Directory                         ║   ",
    "   ║      F1-Help                 Version 2.1                 Esc-Exit      ║   ",
    "   ╚════════════════════════════════════════════════════════════════════════╝   ",
    "╔═══════════════════════════════════════════════╗                               ",
    "║~p■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■   ║  ╔═══════════════════════════╗",
    "║~d                                             ║  ║ ~s                        ║",
    "║~b                                             ║  ║ ~r                        ║",
    "║~e                                             ║  ║                           ║",
    "║~h                                             ║  ║                           ║",
    "║                                               ║  ║                           ║",
    "║                                               ║  ║                           ║",
    "║                                               ║  ╠═══════════════════════════╣",
    "║                                               ║  ║   ~k                      ║",
    "║                                               ║  ║                           ║",
    "║                                               ║  ║                           ║",
    "║                                               ║  ║                           ║",
    "║                                               ║  ║                           ║",
    "║                                               ║  ║                           ║",
    "║                                               ║  ║                           ║",
    "║                                               ║  ║                           ║",
    "║ ~t                                            ║  ╚═══════════════════════════╝",
    "╚═══════════════════════════════════════════════╝                               ",
    "                                                                                ",
};

struct AttrCell {
  int row, column, attr;
};
// Lists just the cells that differ from 0x1F. Where a tilde and its letter differ, the expected
// colour is the letter's: ~p has 0x1F in column 2 and 0x70 in column 3, and path_color is 0x70.
const AttrCell template_attrs[] = {
    {7, 3, 0x70},  {8, 2, 0x0F},   {8, 3, 0x70},   {8, 54, 0x0F}, {8, 55, 0x1E},
    {9, 2, 0x70},  {9, 3, 0x0F},   {9, 54, 0x30},  {9, 55, 0x30}, {10, 2, 0x4F},
    {10, 3, 0x4F}, {11, 2, 0x2F},  {11, 3, 0x2F},  {15, 56, 0x1E}, {15, 57, 0x1E},
};

int template_attr_at(int row, int column) {
  for (const AttrCell& a : template_attrs)
    if (a.row == row && a.column == column) return a.attr;
  return 0x1F;
}

TEST(ScreenTemplate, HasThePictureAndTheAttributesCellByCell) {
  for (int r = 1; r <= 25; ++r) {
    // The frame characters take several bytes in UTF-8 but one in code page 437, so only the
    // converted row can be 80 bytes long and be compared cell by cell.
    const std::string want = test::cp437_from_utf8(template_picture[r - 1]);
    ASSERT_EQ(want.size(), 80u) << "row " << r;
    std::string got;
    for (int c = 1; c <= 80; ++c) {
      const std::size_t at = ((r - 1) * 80 + (c - 1)) * 2;
      got += static_cast<char>(screen_template[at]);
      EXPECT_EQ(screen_template[at + 1], template_attr_at(r, c)) << "row " << r << " column " << c;
    }
    EXPECT_EQ(got, want) << "row " << r;
  }
}

TEST(ScreenTemplate, PathPlaceholderIsFortyTwoSquaresFromColumn4) {
  for (int c = 1; c <= 80; ++c) {
    // Comparing two conditions checks both directions: a square missing from columns 4 to 45
    // fails, and so does one anywhere else in the row.
    const std::uint8_t ch = screen_template[(6 * 80 + (c - 1)) * 2];
    EXPECT_EQ(ch == 254, c >= 4 && c <= 45) << "column " << c;
  }
}

// Each test starts from a complete template with its nine markers, in reading order p, d, s, b, r,
// e, h, k and t. The work block is allocated here because scan_layout stores its capture there.
struct LayoutTest : test::ProgramFixture {
  explicit LayoutTest(platform::sim::SimOptions options = {}) : ProgramFixture(std::move(options)) {
    allocate_listing_buffer();
    test::put_template_on_screen();
  }
  LayoutColors colors;
  LayoutPos pos;

  // Takes rows and columns counted from 1, while put_cell counts from 0. Every cell written
  // becomes 0x1F, and the text is not wrapped at column 80, so a marker split over two rows needs
  // two calls.
  void put(int row, int column, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      sim.machine.video.put_cell(row - 1, column - 1 + static_cast<int>(i),
                                 {static_cast<std::uint8_t>(text[i]), 0x1F});
  }
  int scan_expecting_exit() {
    sim.keys.push_text("x");  // the key the fatal exit waits for
    return expect_program_exit([&] { scan_layout(colors, pos); });
  }
};

// These follow from the marker places in the picture: ~d at row 8, column 2 gives list_left and
// list_top, ~t in row 23 gives list_bottom, and ~k at row 15, column 56 gives the keys position.
// bar_row and list_right are left out because the scan does not set them.
void expect_template_values(const LayoutColors& colors, const LayoutPos& pos) {
  EXPECT_EQ(pos.list_left, 2);
  EXPECT_EQ(pos.list_top, 8);
  EXPECT_EQ(pos.list_bottom, 23);
  EXPECT_EQ(pos.path_row, 7);
  EXPECT_EQ(pos.status_row, 8);
  EXPECT_EQ(pos.status_col, 54);
  EXPECT_EQ(pos.keys_row, 15);
  EXPECT_EQ(pos.keys_col, 56);
  EXPECT_EQ(colors.list_color, 0x70);
  EXPECT_EQ(colors.status_color, 0x1E);
  EXPECT_EQ(colors.panel_color, 0x30);
  EXPECT_EQ(colors.path_color, 0x70);
  EXPECT_EQ(colors.bar_color, 0x0F);
  EXPECT_EQ(colors.popup_frame_color, 0x4F);
  EXPECT_EQ(colors.popup_text_color, 0x4F);
  EXPECT_EQ(colors.help_frame_color, 0x2F);
  EXPECT_EQ(colors.help_text_color, 0x2F);
  EXPECT_EQ(colors.keys_color, 0x1E);
}

TEST_F(LayoutTest, TemplateGivesTheTableValuesAndBlanksTheMarkers) {
  // Arbitrary values that must survive the scan, which shows that it leaves these two fields
  // alone.
  pos.bar_row = 99;
  pos.list_right = 77;
  scan_layout(colors, pos);
  expect_template_values(colors, pos);
  EXPECT_EQ(pos.bar_row, 99);
  EXPECT_EQ(pos.list_right, 77);

  // The template, with the marker cells and the path line blanked in their colours.
  std::vector<Cell> want(2000);
  for (int i = 0; i < 2000; ++i) want[i] = {screen_template[i * 2], screen_template[i * 2 + 1]};
  const auto blank = [&](int row, int column, int count, std::uint8_t attr) {
    for (int i = 0; i < count; ++i) want[(row - 1) * 80 + column - 1 + i] = {' ', attr};
  };
  // The blanks take the colour of the area they lie in, not that of the marker: ~e at row 10 had
  // 0x4F but becomes 0x70 like the rest of the list.
  for (int row = 8; row <= 11; ++row) blank(row, 2, 2, 0x70);
  blank(23, 2, 2, 0x70);  // the "t" in column 4 is left for the list window to cover
  // Covers columns 2 to 47, the marker and all the squares after it.
  blank(7, 2, 46, 0x70);
  blank(8, 54, 2, 0x1E);
  // ~r had 0x30, yet its cells take the status colour 0x1E.
  blank(9, 54, 2, 0x1E);
  blank(15, 56, 2, 0x1E);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      ASSERT_EQ(sim.machine.video.cell(r - 1, c - 1), want[(r - 1) * 80 + c - 1])
          << "row " << r << " column " << c << "\n" << sim.screen();
  EXPECT_EQ(sim.ch(23, 4), 't');
  EXPECT_FALSE(sim.machine.video.cursor_on_screen());

  // The capture lies at the start of the work block, its markers blanked.
  EXPECT_EQ(program().listing_buffer[(5 * 80) * 2], 201);
  // Row 7, column 2 held the tilde of ~p. The square in column 4 is still in the capture although
  // the path line on the screen is blank, so the two differ here.
  EXPECT_EQ(program().listing_buffer[(6 * 80 + 1) * 2], ' ');
  EXPECT_EQ(program().listing_buffer[(6 * 80 + 3) * 2], 254);
}

TEST_F(LayoutTest, ATenthMarkerIsLeftOnTheScreenWithoutEffect) {
  // Were these read, list_top would become 23 and keys_row 24.
  put(23, 20, "~d");  // after ~t, the ninth
  put(24, 30, "~k");
  scan_layout(colors, pos);
  expect_template_values(colors, pos);
  EXPECT_EQ(sim.text(23, 20, 2), "~d");
  EXPECT_EQ(sim.text(24, 30, 2), "~k");
}

TEST_F(LayoutTest, AdjacentTildesAreOneMarkerAndTheCellAfterIsNoLetter) {
  // The extra marker follows ~h, the seventh, and so becomes the eighth. Had the scan resumed at
  // the second tilde, "~p" would have moved path_row to 12.
  put(12, 10, "~~p");  // one marker with the letter "~"; the "p" is not read
  scan_layout(colors, pos);
  EXPECT_EQ(pos.path_row, 7);
  EXPECT_EQ(pos.keys_row, 15);  // ~k is the ninth marker now
  EXPECT_EQ(pos.list_bottom, 0);  // so ~t is the tenth and never read
  EXPECT_EQ(sim.text(12, 10, 3), "~~p");
}

TEST_F(LayoutTest, UnknownLettersCountAndSetNothing) {
  // Without ~t only eight markers remain, too few to go on; the unknown one brings the count back
  // to nine, so the scan succeeds.
  put(23, 3, "  ");  // take ~t away ...
  put(12, 10, "~z");  // ... and count an unknown marker instead
  scan_layout(colors, pos);
  EXPECT_EQ(pos.list_bottom, 0);
  EXPECT_EQ(pos.keys_row, 15);
  EXPECT_EQ(sim.text(12, 10, 2), "~z");  // not one of the blanked places
}

TEST_F(LayoutTest, AMarkerInColumn80TakesItsLetterFromTheNextRow) {
  put(15, 56, "  ");
  // The screen is searched as one run of cells, in which row 25, column 1 follows row 24, column
  // 80. The position is still that of the tilde.
  put(24, 80, "~");
  put(25, 1, "k");
  scan_layout(colors, pos);
  EXPECT_EQ(pos.keys_row, 24);
  EXPECT_EQ(pos.keys_col, 80);
}

TEST_F(LayoutTest, MarkersOnlyInTheBottomRowEndTheProgram) {
  sim.machine.console.set_text_attr(0x07);
  sim.machine.console.clear_screen();
  // Ten markers would be enough anywhere higher up, so the exit shows that a tilde in row 25 does
  // not count.
  put(25, 1, "~p~d~s~b~r~e~h~k~t~x");
  EXPECT_EQ(scan_expecting_exit(), 0);
  EXPECT_EQ(sim.tty.out, "\nNot enough screen symbols\nPress any key to return to DOS\n\n");
}

TEST_F(LayoutTest, EightMarkersEndTheProgramWithoutBlanking) {
  // Nine markers are the minimum; removing ~t leaves eight.
  put(23, 3, "  ");
  EXPECT_EQ(scan_expecting_exit(), 0);
  EXPECT_EQ(sim.tty.out, "\nNot enough screen symbols\nPress any key to return to DOS\n\n");
}

struct FortyColumnLayoutTest : LayoutTest, ::testing::WithParamInterface<int> {
  // GetParam is static and gtest sets the parameter before it constructs the fixture, so it can
  // already be used to initialise the base.
  FortyColumnLayoutTest() : LayoutTest(test::video_mode_options(GetParam())) {}
};

TEST_P(FortyColumnLayoutTest, EndsTheProgram) {
  EXPECT_EQ(scan_expecting_exit(), 0);
  EXPECT_EQ(sim.tty.out, "\nCannot run in 40 column mode\nPress any key to return to DOS\n\n");
}

INSTANTIATE_TEST_SUITE_P(Modes0And1, FortyColumnLayoutTest, ::testing::Values(0, 1));

struct MonoLayoutTest : LayoutTest {
  // Mode 7 is the monochrome text mode; it has 80 columns, so the check for 40 columns does not
  // stop it.
  MonoLayoutTest() : LayoutTest(test::video_mode_options(7)) {}
};

TEST_F(MonoLayoutTest, RunsWithTheTemplateAttributes) {
  scan_layout(colors, pos);
  expect_template_values(colors, pos);
}

}  // namespace
}  // namespace corvina
