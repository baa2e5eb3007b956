/*
 * Drives a console through a simulated keyboard and an in-memory screen, then reads the screen
 * cells and cursor back. Output goes from the console into the video object; input goes from the
 * scripted keys through the keyboard to getch. The console counts columns and rows from 1 with the
 * column first, while the video object counts from 0 with the row first, so the expected positions
 * are shifted by one and swapped.
 */
#include "platform/bios/console.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/sim_parts.h"

namespace corvina::platform {
namespace {

// Members are built in the order they are declared, so keys must stay above keyboard, and con
// below both objects it is given.
struct ConsoleTest : ::testing::Test {
  sim::ScriptKeys keys;
  Video video;
  Keyboard keyboard{keys};
  Console con{video, keyboard};
};


TEST_F(ConsoleTest, WriteAdvancesInTheTextAttribute) {
  con.set_text_attr(0x1E);
  // Column 5, row 3 here is row 2, column 4 in the video object.
  con.gotoxy(5, 3);
  con.write("abc");
  EXPECT_EQ(video.row_text(2).substr(4, 3), "abc");
  EXPECT_EQ(video.cell(2, 4).attr, 0x1E);
  EXPECT_EQ(con.wherex(), 8);
  EXPECT_EQ(con.wherey(), 3);
}

TEST_F(ConsoleTest, WriteWrapsAtColumnEighty) {
  con.gotoxy(79, 1);
  con.write("xyz");
  EXPECT_EQ(video.cell(0, 78).ch, 'x');
  EXPECT_EQ(video.cell(0, 79).ch, 'y');
  EXPECT_EQ(video.cell(1, 0).ch, 'z');
  EXPECT_EQ(con.wherex(), 2);
  EXPECT_EQ(con.wherey(), 2);
}

TEST_F(ConsoleTest, WritingPastTheLastCellScrollsInTheTextAttribute) {
  con.gotoxy(1, 1);
  con.write("top");
  con.gotoxy(1, 25);
  con.write("bottom");
  con.set_text_attr(0x4F);
  // Filling the last cell scrolls at once, without waiting for another character, so the "!" ends
  // up one row higher and the new bottom row is blank in 0x4F.
  con.gotoxy(80, 25);
  con.write("!");
  EXPECT_EQ(video.row_text(0).substr(0, 3), "   ");  // "top" scrolled away
  EXPECT_EQ(video.row_text(23).substr(0, 6), "bottom");
  EXPECT_EQ(video.cell(23, 79).ch, '!');
  EXPECT_EQ(video.cell(24, 0), (Cell{' ', 0x4F}));
  EXPECT_EQ(con.wherex(), 1);
  EXPECT_EQ(con.wherey(), 25);
}

TEST_F(ConsoleTest, ControlCharacters) {
  con.gotoxy(10, 5);
  con.write("ab\bc");  // backspace moves back without erasing
  EXPECT_EQ(video.row_text(4).substr(9, 2), "ac");
  con.write("\r");
  EXPECT_EQ(con.wherex(), 1);
  con.write("\n");  // line feed keeps the column
  // The cursor is placed again so that the column after the line feed can be told from column 1,
  // where the carriage return left it.
  con.gotoxy(7, 6);
  con.write("\n");
  EXPECT_EQ(con.wherex(), 7);
  EXPECT_EQ(con.wherey(), 7);
  con.gotoxy(1, 7);
  con.write("\b");  // nothing before column 1
  EXPECT_EQ(con.wherex(), 1);
  con.gotoxy(1, 25);
  con.write("last\n");  // a line feed on the last row scrolls
  EXPECT_EQ(video.row_text(23).substr(0, 4), "last");
  EXPECT_EQ(con.wherey(), 25);
}

TEST_F(ConsoleTest, BellSoundsTheConnectedSpeakerAndLeavesTheScreen) {
  sim::CountingSpeaker speaker;
  con.gotoxy(1, 1);
  con.write("\a");  // no speaker yet: silent
  con.connect_speaker(&speaker);
  con.write("\a");
  EXPECT_EQ(speaker.beeps, 1);
  EXPECT_FALSE(speaker.sounding);
  EXPECT_EQ(video.row_text(0), std::string(80, ' '));
  EXPECT_EQ(con.wherex(), 1);
}

TEST_F(ConsoleTest, GotoxyOffTheScreenIsIgnored) {
  con.gotoxy(3, 4);
  // Each of these has at least one coordinate outside 1 to 80 or 1 to 25, and the cursor must stay
  // at 3, 4.
  con.gotoxy(81, 1);
  con.gotoxy(1, 26);
  con.gotoxy(0, 0);
  EXPECT_EQ(con.wherex(), 3);
  EXPECT_EQ(con.wherey(), 4);
}

TEST_F(ConsoleTest, ClearScreenUsesTheTextAttributeAndHomesTheCursor) {
  con.gotoxy(40, 12);
  con.write("text");
  con.set_text_attr(0x1F);
  con.clear_screen();
  for (int r = 0; r < Video::rows; ++r)
    for (int c = 0; c < Video::columns; ++c) ASSERT_EQ(video.cell(r, c), (Cell{' ', 0x1F}));
  EXPECT_EQ(con.wherex(), 1);
  EXPECT_EQ(con.wherey(), 1);
}

TEST_F(ConsoleTest, SaveAndRestoreExactlyTheRectangle) {
  for (int r = 0; r < Video::rows; ++r)
    for (int c = 0; c < Video::columns; ++c)
      video.put_cell(r, c, {static_cast<std::uint8_t>('a' + r), static_cast<std::uint8_t>(c)});
  // Both corners belong to the rectangle: columns 10 to 12 and rows 4 to 5 give three by two cells
  // of two bytes, the character first and then its attribute.
  std::vector<std::uint8_t> saved(3 * 2 * 2);
  con.save_rect(10, 4, 12, 5, saved.data());
  EXPECT_EQ(saved[0], 'a' + 3);
  EXPECT_EQ(saved[1], 9);
  EXPECT_EQ(saved[6], 'a' + 4);  // second row starts after three pairs

  // The pattern has no blanks, so after this clear a cell that restore_rect wrongly touched or
  // missed shows up.
  con.set_text_attr(0x00);
  con.clear_screen();
  con.restore_rect(10, 4, 12, 5, saved.data());
  for (int r = 0; r < Video::rows; ++r)
    for (int c = 0; c < Video::columns; ++c) {
      const bool inside = r >= 3 && r <= 4 && c >= 9 && c <= 11;
      const Cell want = inside ? Cell{static_cast<std::uint8_t>('a' + r), static_cast<std::uint8_t>(c)}
                               : Cell{' ', 0x00};
      ASSERT_EQ(video.cell(r, c), want) << "row " << r << " col " << c;
    }
}

TEST_F(ConsoleTest, RectangleOverTheEdgeKeepsItsLayoutAndTouchesOnlyTheScreen) {
  // Columns 79 to 82 need eight bytes though just two columns exist; the 0xEE filler shows which
  // bytes save_rect wrote.
  std::vector<std::uint8_t> saved(4 * 1 * 2, 0xEE);
  video.put_cell(0, 78, {'p', 1});
  video.put_cell(0, 79, {'q', 2});
  con.save_rect(79, 1, 82, 1, saved.data());
  EXPECT_EQ(saved[0], 'p');
  EXPECT_EQ(saved[2], 'q');
  EXPECT_EQ(saved[4], 0xEE);  // off the screen: left alone
  std::vector<std::uint8_t> src = {'r', 3, 's', 4, 't', 5, 'u', 6};
  con.restore_rect(79, 1, 82, 1, src.data());
  EXPECT_EQ(video.cell(0, 78), (Cell{'r', 3}));
  EXPECT_EQ(video.cell(0, 79), (Cell{'s', 4}));
  EXPECT_EQ(video.cell(1, 0), (Cell{' ', 0x07}));  // nothing spilled onto the next row
}

// A pushed key holds the scan code in its high byte and the character in its low byte. A low byte
// of 0, or of 0xE0 with a scan code, takes two getch calls; 0x00E0 has no scan code and is an
// ordinary character.
TEST_F(ConsoleTest, GetchGivesZeroThenTheScanCodeForExtendedKeys) {
  keys.push(0x1E61);  // a
  keys.push(0x3B00);  // F1
  keys.push(0x48E0);  // grey Up
  keys.push(0x00E0);  // the character 224 from the numeric pad
  EXPECT_EQ(con.getch(), 'a');
  EXPECT_EQ(con.getch(), 0);
  EXPECT_TRUE(con.kbhit());  // the scan code is still to come
  EXPECT_EQ(con.getch(), 0x3B);
  EXPECT_EQ(con.getch(), 0);
  EXPECT_EQ(con.getch(), 0x48);
  EXPECT_EQ(con.getch(), 0xE0);
  EXPECT_FALSE(con.kbhit());
}

TEST_F(ConsoleTest, KbhitSeesTypedAheadKeys) {
  keys.push('q', 0, true);
  // Looking must not consume the key, or the getch below would find nothing.
  EXPECT_TRUE(con.kbhit());
  EXPECT_EQ(con.getch(), 'q');
  EXPECT_FALSE(con.kbhit());
}

TEST_F(ConsoleTest, CursorShape) {
  con.set_cursor_shape(cursor_solid);
  EXPECT_EQ(video.cursor_shape(), cursor_solid);
  con.set_cursor_shape(cursor_none);
  EXPECT_EQ(video.cursor_shape(), cursor_none);
}

}  // namespace
}  // namespace corvina::platform
