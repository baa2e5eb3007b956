/*
 * Exercises the screen, keyboard, sound and popup primitives against a simulated machine, then
 * inspects its video memory, key queue, clock and speaker. Most screen tests paint a pattern or
 * take a snapshot, make one call and compare every cell, so stray writes show up too. The
 * primitives count screen places from 1 and Video::cell counts from 0, which explains the many
 * offsets by one. Popup boxes also need the work block allocated and a region leased before they
 * are opened, and the same box passed to close_popup_box.
 */
#include "ui/primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "tests/support/program_fixture.h"

namespace corvina {
namespace {

using platform::Cell;
using platform::Video;

struct PrimitivesTest : test::ProgramFixture {
  // An alias into the base fixture's machine; sim is already constructed when this member is
  // initialised.
  Video& video = sim.machine.video;

  // A distinct character per row and attribute per column on page 0.
  void fill_pattern() {
    // Row and column together make every cell unique, so a copy that is off by one in either
    // direction is noticed. Row 6, column 20 holds 'F' with attribute 20.
    for (int r = 0; r < Video::rows; ++r)
      for (int c = 0; c < Video::columns; ++c)
        video.put_cell(r, c, {static_cast<std::uint8_t>('A' + r), static_cast<std::uint8_t>(c + 1)});
  }
  std::vector<Cell> snapshot() const {
    std::vector<Cell> cells;
    for (int r = 0; r < Video::rows; ++r)
      for (int c = 0; c < Video::columns; ++c) cells.push_back(video.cell(r, c));
    // Cells are in row order, so row r and column c, counted from 0, are at r * 80 + c.
    return cells;
  }
};

TEST(MakeAttr, ComposesForegroundBackgroundAndBlink) {
  // Foreground values from 16 up carry blink, which lands in bit 7: 31 on 1 gives 0x0F + 0x10 +
  // 0x80 = 0x9F.
  const struct {
    int fg, bg, attr;
  } cases[] = {
      {15, 1, 0x1F}, {31, 1, 0x9F}, {0, 7, 0x70}, {14, 1, 0x1E}, {16, 0, 0x80},
      {4, 4, 0x44},  {7, 0, 0x07},  {31, 7, 0xFF},
  };
  for (const auto& c : cases) EXPECT_EQ(make_attr(c.fg, c.bg), c.attr) << c.fg << "," << c.bg;
}

TEST(MakeAttr, BrightBackgroundWithBlinkStaysInTheByte) {
  // Background 9 already sets bit 7, so blink must be merged and not added; adding it would give
  // 0x11F, which does not fit in a byte.
  EXPECT_EQ(make_attr(16 + 15, 9), 0x9F);
  EXPECT_EQ(make_attr(15, 15), 0xFF);
}

TEST(AttrParts, SplitTheByte) {
  EXPECT_EQ(attr_foreground(0x4F), 15);
  EXPECT_EQ(attr_background(0x4F), 4);
  EXPECT_EQ(attr_foreground(0x9E), 14);
  // Blink stays with the background half: 0x9E splits into 14 and 9, not into 30 and 1. Passing 14
  // and 9 to make_attr gives 0x9E again.
  EXPECT_EQ(attr_background(0x9E), 9);
  EXPECT_EQ(attr_background(0x08), 0);
}

TEST_F(PrimitivesTest, PlaceCursorAtZeroZeroParksItAndAnyOtherPlaceShowsIt) {
  // The column comes first here, unlike direct_write, which takes the row first.
  place_cursor(5, 3);
  EXPECT_TRUE(video.cursor_on_screen());
  EXPECT_EQ(video.cursor_row(), 2);
  EXPECT_EQ(video.cursor_col(), 4);
  place_cursor(0, 0);
  EXPECT_FALSE(video.cursor_on_screen());
  // Both coordinates are reduced by one, and 0 - 1 is 255 in a byte, a place off the screen.
  EXPECT_EQ(video.cursor_row(), 255);
  EXPECT_EQ(video.cursor_col(), 255);
  place_cursor(80, 25);
  EXPECT_TRUE(video.cursor_on_screen());
}

TEST_F(PrimitivesTest, ScrollUpOverTheListWindowFillsTheLastRow) {
  fill_pattern();
  const auto before = snapshot();
  // Function 6 scrolls up and 7 scrolls down. The rows are passed counted from 0 but the columns
  // from 1, so 7, 22, 2, 47 covers cells 7 to 22 and 1 to 46 in the loop below.
  scroll_lines(6, 7, 22, 2, 47, 0x70);  // screen rows 8 to 23, columns 2 to 47
  for (int r = 0; r < Video::rows; ++r)
    for (int c = 0; c < Video::columns; ++c) {
      const bool in_window = r >= 7 && r <= 22 && c >= 1 && c <= 46;
      Cell want = before[r * 80 + c];
      if (in_window) want = r == 22 ? Cell{' ', 0x70} : before[(r + 1) * 80 + c];
      ASSERT_EQ(video.cell(r, c), want) << "row " << r + 1 << " column " << c + 1;
    }
}

TEST_F(PrimitivesTest, ScrollDownOverTheListWindowFillsTheFirstRow) {
  fill_pattern();
  const auto before = snapshot();
  scroll_lines(7, 7, 22, 2, 47, 0x1F);
  for (int r = 0; r < Video::rows; ++r)
    for (int c = 0; c < Video::columns; ++c) {
      const bool in_window = r >= 7 && r <= 22 && c >= 1 && c <= 46;
      Cell want = before[r * 80 + c];
      // Scrolling down, each row takes the one above it, so the old contents of row 22 are lost
      // and row 7 is filled with blanks.
      if (in_window) want = r == 7 ? Cell{' ', 0x1F} : before[(r - 1) * 80 + c];
      ASSERT_EQ(video.cell(r, c), want) << "row " << r + 1 << " column " << c + 1;
    }
}

TEST_F(PrimitivesTest, ScrollWithAnotherFunctionDoesNothing) {
  fill_pattern();
  const auto before = snapshot();
  scroll_lines(5, 7, 22, 2, 47, 0x70);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PrimitivesTest, DirectWriteOnPageZeroRunsOnIntoTheNextRow) {
  // Three characters fit in columns 78 to 80; the text is not cut at the edge, so "de" goes on in
  // row 4.
  direct_write(3, 78, "abcde", 0x1E, 0);
  EXPECT_EQ(sim.text(3, 78, 3), "abc");
  EXPECT_EQ(sim.text(4, 1, 2), "de");
  EXPECT_EQ(sim.attr(3, 78), 0x1E);
  EXPECT_EQ(sim.attr(4, 2), 0x1E);
  EXPECT_EQ(sim.ch(4, 3), ' ');
}

TEST_F(PrimitivesTest, DirectWriteOnOtherPagesLeavesTheShownPage) {
  const auto before = snapshot();
  direct_write(1, 1, "xy", 0x70, 1);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(video.page(1)[0], 'x');
  // Byte 3 is the attribute of the second cell; below, byte 160 is the first character of row 2,
  // after 80 cells of two bytes.
  EXPECT_EQ(video.page(1)[3], 0x70);
  direct_write(2, 1, "z", 0x70, 3);
  EXPECT_EQ(video.page(3)[160], 'z');
}

TEST_F(PrimitivesTest, DirectWriteToPageFourWritesNothing) {
  std::vector<std::vector<std::uint8_t>> pages;
  // Copies are needed because the pages are compared with their earlier contents after both
  // writes.
  for (int p = 0; p < Video::pages; ++p) pages.emplace_back(video.page(p).begin(), video.page(p).end());
  direct_write(1, 1, "never", 0x70, 4);
  direct_write(1, 1, "never", 0x70, -1);
  for (int p = 0; p < Video::pages; ++p)
    EXPECT_TRUE(std::equal(pages[p].begin(), pages[p].end(), video.page(p).begin())) << p;
}

TEST_F(PrimitivesTest, DirectWriteKeepsTheAdapterOfItsFirstCall) {
  direct_write(1, 1, "c", 0x07, 0);  // colour adapter learnt
  video.set_mode(7);
  direct_write(2, 1, "m", 0x07, 0);  // still aimed at B800, which no longer answers
  EXPECT_EQ(sim.ch(1, 1), 'c');
  EXPECT_EQ(sim.ch(2, 1), ' ');
  // The writer keeps its adapter between calls, so after a mode change it goes on using the old
  // segment until it is reset.
  reset_direct_writer();
  direct_write(2, 1, "m", 0x07, 0);
  EXPECT_EQ(sim.ch(2, 1), 'm');
}

struct MonoPrimitivesTest : test::ProgramFixture {
  MonoPrimitivesTest() : ProgramFixture(test::video_mode_options(7)) {}
};

TEST_F(MonoPrimitivesTest, DirectWriteInMode7GoesToSegmentB000) {
  direct_write(2, 3, "mono", 0x70, 0);
  auto mem = sim.machine.video.segment_memory(0xB000);
  ASSERT_FALSE(mem.empty());
  // Row 2, column 3 gives byte 164; the fourth letter is then three cells further on, at 170.
  const std::size_t at = (1 * 80 + 2) * 2;
  EXPECT_EQ(mem[at], 'm');
  EXPECT_EQ(mem[at + 1], 0x70);
  EXPECT_EQ(mem[at + 6], 'o');
  EXPECT_EQ(sim.text(2, 3, 4), "mono");
}

TEST_F(PrimitivesTest, ShiftStateIsThatOfTheLastKeyRead) {
  // Both keys are queued before either is read, so the first result of 4 shows that the state
  // moves with reading, not with pushing. The second is 4 for Ctrl plus 8 for Alt.
  sim.keys.push(0x011B, platform::shift_ctrl);
  sim.keys.push(0x011B, platform::shift_ctrl | platform::shift_alt);
  sim.machine.keyboard.read_key();
  EXPECT_EQ(shift_state(), 4);
  sim.machine.keyboard.read_key();
  EXPECT_EQ(shift_state(), 12);
}

TEST_F(PrimitivesTest, DosMajorVersion) {
  EXPECT_EQ(dos_major_version(), 5);
  sim.machine.dos.set_version(2, 11);
  EXPECT_EQ(dos_major_version(), 2);
}

TEST_F(PrimitivesTest, BeepSounds300HertzFor100Milliseconds) {
  const auto start = sim.clock.ms;
  beep();
  EXPECT_EQ(sim.speaker.beeps, 1);
  EXPECT_EQ(sim.speaker.last_hertz, 300);
  EXPECT_FALSE(sim.speaker.sounding);
  // The simulated clock has moved by the full length of the tone, so beep returns only when the
  // sound is over.
  EXPECT_EQ(sim.clock.ms - start, 100u);
}

TEST_F(PrimitivesTest, GetAnswerKeyIgnoresTypedAheadKeys) {
  // A key word holds the scan code in the high byte and the character in the low one: 0x1579 is
  // character 0x79, 'y', which comes back as a capital.
  sim.keys.push(0x314E, platform::shift_left, true);  // N, typed before the question
  sim.keys.push(0x3B00, 0, true);                     // F1, typed ahead as well
  sim.keys.push(0x1579);                              // y
  EXPECT_EQ(get_answer_key(), 'Y');
  EXPECT_EQ(sim.keys.remaining(), 0u);
}

TEST_F(PrimitivesTest, GetAnswerKeyGivesZeroForAKeyWithoutACharacter) {
  sim.keys.push(0x3B00);  // F1
  sim.keys.push(0x1071);  // q
  EXPECT_EQ(get_answer_key(), 0);
  // A scan code left behind would be returned here as 0x3B, the character ';'.
  EXPECT_EQ(get_answer_key(), 'Q');  // the scan code of F1 was not left behind
  sim.keys.push(0x0231);  // characters that are not letters stay as they are
  EXPECT_EQ(get_answer_key(), '1');
}

TEST_F(PrimitivesTest, GetAnswerKeyNamesTheScanCodeOfAKeyWithoutACharacter) {
  sim.keys.push(0x3B00);  // F1
  sim.keys.push(0x1E61);  // a
  int scan = -1;
  EXPECT_EQ(get_answer_key(scan), 0);
  EXPECT_EQ(scan, 0x3B);
  EXPECT_EQ(get_answer_key(scan), 'A');
  // The scan code is set back to 0 for a key with a character, so a caller never sees that of an
  // earlier key.
  EXPECT_EQ(scan, 0);
}

TEST_F(PrimitivesTest, PopupBoxSavesDrawsAndRestoresExactlyItsRectangle) {
  allocate_listing_buffer();
  // The filler shows any write outside the saved bytes 1000 to 1479; bytes 999 and 1480 must keep
  // it.
  std::memset(program().listing_buffer, 0xAA, program().listing_buffer_size);
  fill_pattern();
  const auto before = snapshot();
  const int top = 6, left = 20, height = 5, width = 38, frame = 0x4F, text = 0x1E;
  const int save = 1000;
  const RegionLease save_area(region_dialog_save);
  ASSERT_EQ(save_area.save_offset(), save);
  const PopupBox box{.top = top,
                     .left = left,
                     .height = height,
                     .width = width,
                     .frame_color = frame,
                     .text_color = text,
                     .save = &save_area};
  open_popup_box(box);

  // 40 x 6 cells saved, not one byte more.
  const int saved_cells = (width + 2) * (height + 1);
  EXPECT_EQ(saved_cells, 240);
  EXPECT_EQ(program().listing_buffer[save + saved_cells * 2], 0xAA);
  EXPECT_EQ(program().listing_buffer[save - 1], 0xAA);
  EXPECT_EQ(program().listing_buffer[save], 'A' + top - 1);
  EXPECT_EQ(program().listing_buffer[save + 1], left);  // attribute of column `left` in the pattern

  // The margin uses half blocks: the foreground is the frame's background, 4 from 0x4F, and the
  // background is that of the text, 1 from 0x1E. One half of the cell thus continues the frame and
  // the other the interior.
  const int margin = make_attr(4, 1);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      const Cell old = before[(r - 1) * 80 + (c - 1)];
      const Cell now = video.cell(r - 1, c - 1);
      // This bool hides the PopupBox of the same name inside the loop. The box covers rows 6 to 10
      // and columns 20 to 57.
      const bool box = r >= top && r < top + height && c >= left && c < left + width;
      // The shadow starts one row and one column in from the corner and reaches row 11 and column
      // 59. It keeps the characters beneath and changes only their attribute.
      const bool shadow = !box && r >= top + 1 && r <= top + height && c >= left + 1 &&
                          c <= left + width + 1;
      if (shadow) {
        ASSERT_EQ(now, (Cell{old.ch, 0x08})) << r << "," << c;
      } else if (!box) {
        ASSERT_EQ(now, old) << r << "," << c;
      }
    }
  // Frame and interior.
  EXPECT_EQ(video.cell(top - 1, left - 1), (Cell{201, frame}));
  EXPECT_EQ(video.cell(top - 1, left), (Cell{205, frame}));
  EXPECT_EQ(video.cell(top - 1, left + width - 3), (Cell{205, frame}));
  EXPECT_EQ(video.cell(top - 1, left + width - 2), (Cell{187, frame}));
  for (int r = top + 1; r <= top + height - 2; ++r) {
    EXPECT_EQ(video.cell(r - 1, left - 1), (Cell{186, frame}));
    EXPECT_EQ(video.cell(r - 1, left), (Cell{221, static_cast<std::uint8_t>(margin)}));
    EXPECT_EQ(video.cell(r - 1, left + 1), (Cell{' ', static_cast<std::uint8_t>(margin)}));
    EXPECT_EQ(video.cell(r - 1, left + width - 4), (Cell{' ', static_cast<std::uint8_t>(margin)}));
    EXPECT_EQ(video.cell(r - 1, left + width - 3), (Cell{222, static_cast<std::uint8_t>(margin)}));
    EXPECT_EQ(video.cell(r - 1, left + width - 2), (Cell{186, frame}));
  }
  EXPECT_EQ(video.cell(top + height - 2, left - 1), (Cell{200, frame}));
  EXPECT_EQ(video.cell(top + height - 2, left + width - 3), (Cell{205, frame}));
  EXPECT_EQ(video.cell(top + height - 2, left + width - 2), (Cell{188, frame}));

  close_popup_box(box);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PrimitivesTest, PopupBoxWithoutShadowLeavesTheCellsAround) {
  allocate_listing_buffer();
  fill_pattern();
  const auto before = snapshot();
  const RegionLease save_area(region_box_save);
  // The box covers rows 3 to 5 and columns 5 to 8; the cells compared with the old screen lie just
  // right of it and just below it.
  const PopupBox box{
      .top = 3, .left = 5, .height = 3, .width = 4, .frame_color = 0x2F, .text_color = 0x2F, .shadow = false, .save = &save_area};
  open_popup_box(box);
  EXPECT_EQ(video.cell(2, 7), (Cell{187, 0x2F}));
  EXPECT_EQ(video.cell(3, 5), (Cell{221, 0x22}));  // same backgrounds: plain interior
  EXPECT_EQ(video.cell(3, 6), (Cell{222, 0x22}));
  EXPECT_EQ(video.cell(3, 8), before[3 * 80 + 8]);
  EXPECT_EQ(video.cell(5, 5), before[5 * 80 + 5]);
  close_popup_box(box);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PrimitivesTest, PopupBoxLargerThanItsSaveRegionIsRefusedBeforeItDraws) {
  allocate_listing_buffer();
  fill_pattern();
  const auto before = snapshot();
  const RegionLease save_area(region_box_save);
  // 80 x 12 cells with the shadow: 1920 bytes for a region of 1000.
  const PopupBox box{
      .top = 5, .left = 1, .height = 11, .width = 78, .frame_color = 0x4F, .text_color = 0x4F, .save = &save_area};
  // The size must be checked before the first cell is drawn, since nothing would be saved to undo
  // a partly drawn box.
  EXPECT_THROW(open_popup_box(box), std::length_error);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PrimitivesTest, PopupBoxWithoutRoomInTheWorkBlockDrawsButSavesNothing) {
  allocate_listing_buffer(1200);
  const RegionLease save_area(region_dialog_save);
  const PopupBox box{
      .top = 5, .left = 10, .height = 5, .width = 38, .frame_color = 0x4F, .text_color = 0x4F, .save = &save_area};
  // The save would end at byte 1480, beyond the block of 1200. Unlike a box too large for its
  // region, this does not throw; the box is drawn and closing it leaves it on the screen.
  open_popup_box(box);  // needs 480 bytes from 1000
  EXPECT_EQ(sim.ch(5, 10), 201);
  close_popup_box(box);
  EXPECT_EQ(sim.ch(5, 10), 201);  // nothing to put back
}

TEST_F(PrimitivesTest, WriteFormatWritesAtTheCursorInTheTextAttribute) {
  set_text_attr(0x1E);
  place_cursor(10, 4);
  write_format("%d files, %s", 12, "ok");
  EXPECT_EQ(sim.text(4, 10, 12), "12 files, ok");
  EXPECT_EQ(sim.attr(4, 10), 0x1E);
  // The cursor has moved on past the 12 characters from column 10, so this lands in column 22.
  write_text("!");
  EXPECT_EQ(sim.ch(4, 22), '!');
}

}  // namespace
}  // namespace corvina
