/*
 * Exercises the simulated text screen through its cell calls and through the raw video memory
 * behind them. Each test starts from a fresh Video, which comes up in mode 3 with a blank page.
 * The scroll tests first give each cell a value that tells its origin, so a cell that moved,
 * stayed or was filled can be told apart afterwards.
 */
#include "platform/bios/video.h"

#include <gtest/gtest.h>

namespace corvina::platform {
namespace {

// Writes a distinct character into every cell of page 0: 'A' + row, attribute = column.
void fill_pattern(Video& v) {
  // Row 24 gives 'Y' and column 79 still fits the attribute byte, so no two cells are equal.
  for (int r = 0; r < Video::rows; ++r)
    for (int c = 0; c < Video::columns; ++c)
      v.put_cell(r, c, {static_cast<std::uint8_t>('A' + r), static_cast<std::uint8_t>(c)});
}

TEST(Video, StartsBlankInLightGreyOnBlack) {
  Video v;
  EXPECT_EQ(v.cell(0, 0), (Cell{' ', 0x07}));
  EXPECT_EQ(v.cell(24, 79), (Cell{' ', 0x07}));
  EXPECT_EQ(v.row_text(12), std::string(80, ' '));
  EXPECT_EQ(v.mode(), 3);
}

TEST(Video, CellsLiveInPageZeroOfTheColourSegment) {
  Video v;
  v.put_cell(1, 2, {'x', 0x1F});
  auto mem = v.segment_memory(0xB800);
  ASSERT_EQ(mem.size(), 4u * 4096u);
  // A cell takes two bytes, character first and attribute second: row 1, column 2 starts at (80 +
  // 2) * 2 = 164.
  EXPECT_EQ(mem[(1 * 80 + 2) * 2], 'x');
  EXPECT_EQ(mem[(1 * 80 + 2) * 2 + 1], 0x1F);
  EXPECT_TRUE(v.segment_memory(0xB000).empty());
  EXPECT_EQ(v.page(0)[(1 * 80 + 2) * 2], 'x');
}

TEST(Video, MonochromeMemoryAnswersOnlyAtB000) {
  Video v;
  v.set_mode(7);
  EXPECT_EQ(v.segment(), 0xB000);
  EXPECT_TRUE(v.segment_memory(0xB800).empty());
  EXPECT_EQ(v.segment_memory(0xB000).size(), 4096u);
}

TEST(Video, FortyColumnModes) {
  Video v;
  for (int mode : {0, 1}) {
    v.set_mode(mode);
    EXPECT_EQ(v.text_columns(), 40);
  }
  v.set_mode(7);
  EXPECT_EQ(v.text_columns(), 80);
}

TEST(Video, CrtStatusBitZeroToggles) {
  Video v;
  // Each read flips the bit, so the order of the three reads matters. The starting value is taken
  // as found.
  const int first = v.read_crt_status(0x3DA) & 1;
  EXPECT_NE(v.read_crt_status(0x3DA) & 1, first);
  EXPECT_EQ(v.read_crt_status(0x3DA) & 1, first);
}

TEST(Video, CellsOutsideTheScreenAreIgnored) {
  Video v;
  v.put_cell(25, 0, {'x', 1});
  // Column 80 of row 0 would land on row 1, column 0 if only the memory offset were checked, which
  // is why all the rows are compared.
  v.put_cell(0, 80, {'x', 1});
  v.put_cell(-1, 0, {'x', 1});
  for (int r = 0; r < Video::rows; ++r) EXPECT_EQ(v.row_text(r), std::string(80, ' '));
}

TEST(Video, CursorParksOffTheScreen) {
  Video v;
  v.set_cursor(4, 9);
  EXPECT_TRUE(v.cursor_on_screen());
  v.set_cursor(255, 255);
  EXPECT_FALSE(v.cursor_on_screen());
  EXPECT_EQ(v.cursor_row(), 255);
}

TEST(Video, ScrollUpMovesTheWindowAndFillsTheBottomLine) {
  Video v;
  fill_pattern(v);
  // The arguments are direction, lines, top, left, bottom, right and fill attribute; the edges
  // belong to the window, here rows 7 to 22 and columns 1 to 46.
  v.scroll(true, 1, 7, 1, 22, 46, 0x70);
  EXPECT_EQ(v.cell(7, 1), (Cell{'A' + 8, 1}));   // row 8 moved up to row 7
  EXPECT_EQ(v.cell(21, 46), (Cell{'A' + 22, 46}));
  EXPECT_EQ(v.cell(22, 1), (Cell{' ', 0x70}));
  EXPECT_EQ(v.cell(22, 46), (Cell{' ', 0x70}));
  // Outside the window nothing moved.
  EXPECT_EQ(v.cell(7, 0), (Cell{'A' + 7, 0}));
  EXPECT_EQ(v.cell(7, 47), (Cell{'A' + 7, 47}));
  EXPECT_EQ(v.cell(6, 1), (Cell{'A' + 6, 1}));
  EXPECT_EQ(v.cell(23, 1), (Cell{'A' + 23, 1}));
}

TEST(Video, ScrollDownMovesTheWindowAndFillsTheTopLine) {
  Video v;
  fill_pattern(v);
  // Two lines down in rows 3 to 8: row 3 lands on 5 and row 6 on 8, the old rows 7 and 8 are lost,
  // and rows 3 and 4 are filled.
  v.scroll(false, 2, 3, 10, 8, 20, 0x1E);
  EXPECT_EQ(v.cell(3, 10), (Cell{' ', 0x1E}));
  EXPECT_EQ(v.cell(4, 20), (Cell{' ', 0x1E}));
  EXPECT_EQ(v.cell(5, 10), (Cell{'A' + 3, 10}));
  EXPECT_EQ(v.cell(8, 20), (Cell{'A' + 6, 20}));
  EXPECT_EQ(v.cell(9, 10), (Cell{'A' + 9, 10}));
}

TEST(Video, ScrollOfZeroLinesClearsTheWindow) {
  Video v;
  fill_pattern(v);
  // A count of zero means the whole window, not a scroll that does nothing.
  v.scroll(true, 0, 0, 0, 24, 79, 0x1F);
  for (int r = 0; r < Video::rows; ++r)
    for (int c = 0; c < Video::columns; ++c) ASSERT_EQ(v.cell(r, c), (Cell{' ', 0x1F}));
}

}  // namespace
}  // namespace corvina::platform
