// The file viewer on the simulated machine: what the screen shows for the pages and
// column offsets a user reaches with the keys, and what the viewer gives back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/bios/key_table.h"
#include "tests/support/program_fixture.h"
#include "view/expand_tabs.h"
#include "view/viewer.h"

namespace corvina::test {
namespace {

using platform::key_code;

constexpr std::uint16_t esc = key_code("Esc");
constexpr std::uint16_t pgdn = key_code("PgDn");
constexpr std::uint16_t pgup = key_code("PgUp");
constexpr std::uint16_t ctrl_pgdn = key_code("Ctrl+PgDn");
constexpr std::uint16_t ctrl_pgup = key_code("Ctrl+PgUp");
constexpr std::uint16_t left = key_code("Left");
constexpr std::uint16_t right = key_code("Right");
constexpr std::uint16_t home = key_code("Home");
constexpr std::uint16_t end = key_code("End");

// What the viewer showed at one key wait.
struct Shot {
  std::vector<std::string> rows;  // screen rows 1 to 25, 80 characters each
  // Rows are counted from 1 as on the screen, so row 25 is rows[24].
  std::string text(int row) const { return rows[static_cast<std::size_t>(row - 1)]; }
  std::string status() const { return text(25); }
  std::string line_number() const { return status().substr(6, 5); }
  std::string column() const { return status().substr(16, 3); }
};

// The pieces add up to exactly 80 characters only when the line has 5 digits, the column 3 and the
// name field 12. The caller pads the name on the left, so TEST.TXT comes with four blanks before
// it.
std::string status_line(const char* line, const char* column, const char* name_field) {
  return std::string(" Line ") + line + " Col " + column + " \"" + name_field +
         "\" Esc ^Esc PgUp PgDn \x11--\x10 Home End ^PgUp ^PgDn ";
}

// Lines "L1" ... "Ln", each with a line feed.
std::string numbered_lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "L" + std::to_string(i) + "\n";
  return text;
}

// A test queues its whole session before view_file runs, since the call returns only when the
// viewer is left. Keys and looks share one queue, so a look placed after a key records the screen
// that key produced.
class Viewer : public ProgramFixture {
 protected:
  Viewer() { allocate_listing_buffer(); }

  void file(const std::string& content, const std::string& name = "test.txt") { sim.write_file(name, content); }
  // Keys, each followed by a look at the screen.
  void press(std::initializer_list<std::uint16_t> keys, std::uint8_t shift = 0) {
    for (const std::uint16_t key : keys) {
      sim.keys.push(key, shift);
      look();
    }
  }
  void look() {
    // The shot is taken when the queue reaches this action, not when look() is called. Capturing
    // `this` is enough because the fixture outlives the queued session.
    sim.keys.push_action([this] {
      Shot shot;
      for (int r = 1; r <= 25; ++r) shot.rows.push_back(sim.row(r));
      shots.push_back(shot);
    });
  }
  // Views the file, looking at the first page; the keys pressed after it, then Esc.
  int view(const char* name = "TEST.TXT") {
    // Esc goes behind everything already queued. No look is added here, so shots[0] is the screen
    // after the first pressed key unless the test called look() before press().
    sim.keys.push(esc);
    return view_file(name);
  }
  // Views the file with only a look at its first page.
  int view_first(const char* name = "TEST.TXT") {
    look();
    return view(name);
  }

  // Shots pile up over every view in a test, so one that views again and counts from 0 has to
  // clear them first.
  std::vector<Shot> shots;
};

TEST_F(Viewer, ShowsThePageTheBlankRowAndTheStatusLineInTheirColours) {
  file("First line\r\nSecond\r\n");
  EXPECT_EQ(view_first(), 0);
  ASSERT_EQ(shots.size(), 1u);
  const Shot& s = shots[0];
  EXPECT_EQ(s.text(1), "First line" + std::string(70, ' '));
  EXPECT_EQ(s.text(2), "Second" + std::string(74, ' '));
  // Rows 1 to 23 hold the page and row 24 stays blank above the status line, which is why a page
  // step is 23 lines.
  for (int r = 3; r <= 24; ++r) EXPECT_EQ(s.text(r), std::string(80, ' ')) << r;
  EXPECT_EQ(s.status(), status_line("00001", "001", "    TEST.TXT"));
  ASSERT_EQ(s.status().size(), 80u);
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(sim.attr(1, c), viewer_text_attr);
    EXPECT_EQ(sim.attr(24, c), viewer_text_attr);
    EXPECT_EQ(sim.attr(25, c), viewer_status_attr);
  }
  EXPECT_FALSE(sim.machine.video.cursor_on_screen());
  EXPECT_EQ(sim.speaker.beeps, 0);
}

TEST_F(Viewer, PagesStopAtTheEndOfTheFileWithAnEmptyPageAfterAFullOne) {
  struct Case {
    const char* what;
    int lines;
    std::vector<std::uint16_t> keys;
    std::vector<std::string> line_numbers;  // after each key
    std::vector<std::string> first_rows;
  };
  const Case cases[] = {
      {"an empty file", 0, {pgdn, ctrl_pgdn}, {"00001", "00001"}, {"", ""}},
      {"23 lines", 23, {pgdn, pgdn, pgup, pgdn}, {"00024", "00024", "00001", "00024"}, {"", "", "L1", ""}},
      {"46 lines", 46, {ctrl_pgdn, pgdn, ctrl_pgup, pgdn, pgdn, pgup}, {"00047", "00047", "00001", "00024", "00047", "00024"},
       {"", "", "L1", "L24", "", "L24"}},
      {"30 lines", 30, {pgdn, pgdn, ctrl_pgup, ctrl_pgdn}, {"00024", "00024", "00001", "00024"}, {"L24", "L24", "L1", "L24"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shots.clear();
    file(numbered_lines(c.lines));
    for (const std::uint16_t key : c.keys) press({key});
    EXPECT_EQ(view(), 0);
    ASSERT_EQ(shots.size(), c.keys.size());
    for (std::size_t i = 0; i < shots.size(); ++i) {
      SCOPED_TRACE("after key " + std::to_string(i));
      EXPECT_EQ(shots[i].line_number(), c.line_numbers[i]);
      // The blank after the expected text is compared as well, so that "L2" could not pass for
      // "L24". An empty expectation checks just that the first cell is blank.
      EXPECT_EQ(shots[i].text(1).substr(0, c.first_rows[i].size() + 1), c.first_rows[i] + " ");
    }
    EXPECT_EQ(sim.speaker.beeps, 0) << "the keys at the ends do nothing, without a beep";
  }
}

TEST_F(Viewer, ThePageAfterAFullPageStartsWithTheNextLine) {
  file(numbered_lines(60));
  press({pgdn, pgdn, pgup});
  EXPECT_EQ(view(), 0);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0].text(1).substr(0, 4), "L24 ");
  EXPECT_EQ(shots[0].text(23).substr(0, 4), "L46 ");
  EXPECT_EQ(shots[1].text(1).substr(0, 4), "L47 ");
  EXPECT_EQ(shots[1].text(14).substr(0, 4), "L60 ");
  EXPECT_EQ(shots[1].text(15), std::string(80, ' '));
  EXPECT_EQ(shots[2].line_number(), "00024");
  EXPECT_EQ(shots[2].text(1).substr(0, 4), "L24 ");
}

TEST_F(Viewer, LongLinesTakeRowsOf255AndTheColumnOffsetMovesBy25UpTo175) {
  // The letters repeat every 26 columns, so a row shown from a wrong column offset would not match
  // the substring expected of it.
  std::string line;
  for (int i = 0; i < 300; ++i) line += static_cast<char>('A' + i % 26);
  file(line + "\n" + std::string(255, 'z') + "\nafter\n");
  look();
  press({end, home, right, right, right, right, right, right, right, right, left, home, left});
  EXPECT_EQ(view(), 0);
  ASSERT_EQ(shots.size(), 14u);
  const Shot& first = shots[0];
  EXPECT_EQ(first.text(1), line.substr(0, 80));
  // The line of 300 fills one row of 255, and its other 45 characters make the next row. That row
  // therefore is blank once the offset is 175, as the End shot checks.
  EXPECT_EQ(first.text(2), line.substr(255, 45) + std::string(35, ' '));
  EXPECT_EQ(first.text(3), std::string(80, 'z'));
  EXPECT_EQ(first.text(4).substr(0, 6), "after ") << "a line of 255 and its line feed take one row";

  const Shot& at_end = shots[1];
  EXPECT_EQ(at_end.column(), "176");
  // 175 is the largest offset because 175 + 80 = 255: the last screen column then shows the last
  // column of a row.
  EXPECT_EQ(at_end.text(1), line.substr(175, 80));
  EXPECT_EQ(at_end.text(2), std::string(80, ' '));
  EXPECT_EQ(at_end.text(3), std::string(80, 'z'));
  EXPECT_EQ(shots[2].column(), "001");
  // Seven steps of 25 lead from column 1 to 176 and the eighth Right changes nothing. Left then
  // gives 151, Home gives 1, and Left at column 1 stays there.
  const char* columns[] = {"026", "051", "076", "101", "126", "151", "176", "176", "151", "001", "001"};
  for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(shots[i + 3].column(), columns[i]) << "key " << i + 3;
  EXPECT_EQ(shots[8].text(1), line.substr(150, 80));
  EXPECT_EQ(sim.speaker.beeps, 0);
}

TEST_F(Viewer, TheColumnOffsetStaysAcrossPages) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += std::string(30, 'a' + i % 26) + std::to_string(i) + "\n";
  file(text);
  press({right, pgdn});
  EXPECT_EQ(view(), 0);
  EXPECT_EQ(shots[1].column(), "026");
  // The second page starts with the line for i = 23, thirty times 'x' and then "23". An offset of
  // 25 leaves five of the letters.
  EXPECT_EQ(shots[1].text(1).substr(0, 7), "xxxxx23");
}

TEST_F(Viewer, TabsLineEndsAndControlCharactersAsTheRowsShowThem) {
  // The explicit length 3 keeps the NUL in the string; a plain literal would end at "N". The CR
  // before X is not followed by a line feed, so it is shown as a glyph and does not end the line.
  file("\tA\nabc\tD\nnext\r\n\x01\x02\x1b\x7f\x0c\rX\n" + std::string("N\0L", 3) + "\nlast without a line end");
  EXPECT_EQ(view_first(), 0);
  const Shot& s = shots[0];
  EXPECT_EQ(s.text(1).substr(0, 10), "        A ");
  EXPECT_EQ(s.text(2).substr(0, 10), "abc     D ");
  EXPECT_EQ(s.text(3).substr(0, 5), "next ") << "CR LF is a line end";
  EXPECT_EQ(s.text(4).substr(0, 8), "\x01\x02\x1b\x7f\x0c\rX ") << "control characters show as their glyphs";
  EXPECT_EQ(s.text(5).substr(0, 4), "N L ") << "a NUL shows as a blank, and the line goes on";
  EXPECT_EQ(s.text(6).substr(0, 24), "last without a line end ");
  EXPECT_EQ(s.text(7), std::string(80, ' '));
}

TEST_F(Viewer, ATabThatWouldPassTheLastColumnStartsTheNextRow) {
  file(std::string(250, 'x') + "\tY\n");
  press({end});
  EXPECT_EQ(view(), 0);
  // From column 250 the next tab stop is 256, past the 255 a row holds. The row ends after its 250
  // characters, of which 75 remain in view at offset 175.
  EXPECT_EQ(shots[0].text(1), std::string(75, 'x') + std::string(5, ' '));
  EXPECT_EQ(shots[0].text(2), std::string(80, ' '));
  // From column 1: the rest of the line, the tab a whole tab again.
  shots.clear();
  EXPECT_EQ(view_first(), 0);
  EXPECT_EQ(shots[0].text(2).substr(0, 10), "        Y ");
}

TEST_F(Viewer, EscLeavesWithZeroAndCtrlEscAloneStopsTheRun) {
  file("text\n");
  struct Case {
    std::uint8_t shift;
    int result;
  };
  // Only a shift state of exactly 0x04 gives view_stop_all. With one more bit set, as in 0x24 or
  // 0x06, Esc leaves with 0 like the plain key.
  for (const Case c : {Case{0, 0}, Case{0x04, view_stop_all}, Case{0x04 | 0x20, 0}, Case{0x04 | 0x02, 0},
                       Case{0x08, 0}}) {
    SCOPED_TRACE(c.shift);
    sim.keys.push(esc, c.shift);
    EXPECT_EQ(view_file("TEST.TXT"), c.result);
  }
}

TEST_F(Viewer, KeysOutsideTheTableBeepAndChangeNothing) {
  file(numbered_lines(40));
  // Starting from the second page lets a key that wrongly moved to the top or back a page show up
  // as a difference.
  press({pgdn});
  const std::uint16_t others[] = {key_code("Down"), key_code("Up"), key_code("Enter"), key_code("A"),
                                  key_code("F1"), key_code("Ctrl+Home")};
  for (const std::uint16_t key : others) press({key});
  EXPECT_EQ(view(), 0);
  EXPECT_EQ(sim.speaker.beeps, 6);
  for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_EQ(shots[i].rows, shots[0].rows) << "after key " << i;
}

TEST_F(Viewer, AFileThatCannotBeOpenedGivesMinusOneAndDrawsNothing) {
  // The video page is copied here, so the later comparison is with its contents from before the
  // call.
  const std::vector<std::uint8_t> before(sim.machine.video.page(0).begin(), sim.machine.video.page(0).end());
  EXPECT_EQ(view_file("NONE.TXT"), view_failed);
  const auto after = sim.machine.video.page(0);
  EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin()));
  EXPECT_EQ(sim.keys.remaining(), 0u) << "no key was read";
}

TEST_F(Viewer, Utf8TextIsShownByCharacterAndOtherBytesAsTheyAre) {
  struct Case {
    const char* what;
    std::string content;
    std::string row;  // the start of the first row, as CP437 bytes
  };
  // The expected rows are CP437 bytes, one for each character shown. In the tab case the euro sign
  // takes three bytes but one column, so seven blanks follow it up to column 8. Glyphs 0x09 and
  // 0x0a come from UTF-8 characters and must not act as a tab or a line end.
  const Case cases[] = {
      {"accents, pounds, box lines and Greek", "caf\xc3\xa9 \xc3\xbc\xc3\xb1 \xc2\xa3 \xe2\x94\x80\xe2\x95\x90 \xce\xb1\xce\xa3",
       "caf\x82 \x81\xa4 \x9c \xc4\xcd \xe0\xe4 "},
      {"a character the PC has not, and a tab counted in characters", "\xe2\x82\xac\t|\xf0\x9f\x98\x80|",
       "\xfe       |\xfe| "},
      {"glyphs that are control codes on the PC stay glyphs", "\xe2\x97\x8b\t\xe2\x97\x99|", "\x09       \x0a| "},
      {"ASCII first, UTF-8 later", std::string(70, '-') + "\xc3\xa9", std::string(70, '-') + "\x82 "},
      {"Latin-1 is shown byte for byte", "caf\xe9 na\xefve", "caf\xe9 na\xefve "},
      {"CP437 box lines are shown byte for byte", "\xc9\xcd\xcd\xbb", "\xc9\xcd\xcd\xbb "},
      {"a byte that is no UTF-8 within the first 4 KB: byte for byte", "\xc3\xa9 \xff", "\xc3\xa9 \xff "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shots.clear();
    file(c.content + "\n");
    EXPECT_EQ(view_first(), 0);
    EXPECT_EQ(shots[0].text(1).substr(0, c.row.size()), c.row);
  }
}

TEST_F(Viewer, AByteThatIsNoUtf8FarIntoUtf8TextShowsAsItself) {
  std::string text = "caf\xc3\xa9\n";
  // The first line has 6 bytes and these have 22 * 201 = 4422, which puts the bad byte at 4428,
  // beyond the first 4096. They also make 23 lines in all, so the line with that byte opens the
  // second page.
  for (int i = 0; i < 22; ++i) text += std::string(200, 'a') + "\n";  // past the 4 KB that decide
  file(text + "\xff\xc3\xa8\n");
  look();
  press({pgdn});
  EXPECT_EQ(view(), 0);
  EXPECT_EQ(shots[0].text(1).substr(0, 5), "caf\x82 ");
  EXPECT_EQ(shots[1].text(1).substr(0, 3), "\xff\x8a ");
}

TEST_F(Viewer, Utf8RowsHold255Characters) {
  std::string line;
  // Each character is two bytes, 600 in the line. A row counted in bytes would break after 127
  // characters, and the End page would not be full.
  for (int i = 0; i < 300; ++i) line += "\xc3\xa9";  // é
  file(line + "\nnext\n");
  press({end});
  EXPECT_EQ(view(), 0);
  EXPECT_EQ(shots[0].text(1), std::string(80, '\x82'));
  EXPECT_EQ(shots[0].text(2), std::string(80, ' '));
  shots.clear();
  EXPECT_EQ(view_first(), 0);
  EXPECT_EQ(shots[0].text(2), std::string(45, '\x82') + std::string(35, ' '));
  EXPECT_EQ(shots[0].text(3).substr(0, 5), "next ");
}

TEST_F(Viewer, PagesStopAt500AndAHugeFileIsReadOnlyAsFarAsThePagesPassed) {
  // 8 GB, sparse: what lies past the pages passed is never read.
  const std::string path = (sim.drive_dir('C') / "huge.txt").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Extending the file with ftruncate makes everything after the six written bytes read as NUL
  // without taking up disk space.
  const bool sized = ::ftruncate(fd, 8LL << 30) == 0 && ::pwrite(fd, "first\n", 6, 0) == 6;
  ::close(fd);
  if (!sized) GTEST_SKIP() << "this file system holds no sparse file of 8 GB";
  look();
  press({ctrl_pgdn, pgdn, pgup, ctrl_pgup});
  EXPECT_EQ(view("HUGE.TXT"), 0);
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_EQ(shots[0].text(1).substr(0, 6), "first ");
  EXPECT_EQ(shots[0].text(2), std::string(80, ' ')) << "NUL bytes show as blanks";
  EXPECT_EQ(shots[1].line_number(), "11501");
  EXPECT_EQ(shots[2].line_number(), "11501") << "no page after 500";
  EXPECT_EQ(shots[3].line_number(), "11478");
  EXPECT_EQ(shots[4].line_number(), "00001");
}

TEST(ExpandTabs, StopsEveryEightColumnsAndAtColumn255) {
  struct Case {
    const char* what;
    std::string source;
    std::string expected;
  };
  // At most 255 characters come out. A tab at column 250, counted from 0, is cut short to five
  // blanks, for a length of 255; a character after it replaces the last blank, giving four blanks
  // and the Z.
  const Case cases[] = {
      {"a tab first", "\tx", std::string(8, ' ') + "x"},
      {"a tab after three", "abc\tx", "abc     x"},
      {"a tab at a stop", "abcdefgh\tx", "abcdefgh        x"},
      {"two tabs", "\t\t|", std::string(16, ' ') + "|"},
      {"the line feed stays", "a\tb\n", "a       b\n"},
      {"cut at 255", std::string(300, 'q'), std::string(255, 'q')},
      {"a tab across the end lands in column 254", std::string(250, 'q') + "\t", std::string(250, 'q') + "     "},
      {"and a character after it takes that column", std::string(250, 'q') + "\tZ",
       std::string(250, 'q') + "    Z"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 255 characters and the closing NUL fit exactly. The '#' filling makes a NUL missing or
    // misplaced in the shorter cases show up in the string compared below.
    char out[256];
    std::fill(std::begin(out), std::end(out), '#');
    const int length = expand_tabs(c.source, out);
    EXPECT_EQ(length, static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::string(out), c.expected);
  }
}

}  // namespace
}  // namespace corvina::test
