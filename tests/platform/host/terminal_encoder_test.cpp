// The screen encoder's bytes played on a terminal emulator (libvterm): after every
// frame the emulator shows exactly the grid, whatever the terminal offers (moves,
// erases, a scrolling region, margins, how the tty treats line feeds), through
// scrolls, colours, line-drawing characters, blanks erased to the end of a line,
// the last column, a resize and a screen that something else wrote over; and a
// frame that changes nothing costs nothing.
#include <gtest/gtest.h>
#include <vterm.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/bios/cp437.h"
#include "platform/host/screen_encoder.h"

namespace corvina::platform {
namespace {

// Terminals the encoder meets, as terminfo and the tty describe them.
TerminalCaps tmux_like() {
  TerminalCaps c;
  c.relative_moves = c.absolute_column = c.absolute_row = c.erase_line = c.scroll_region = true;
  c.line_feed = LineFeed::down;  // the tty in raw output mode
  c.hide_cursor = "\x1b[?25l";
  c.show_cursor = "\x1b[34h\x1b[?25h";
  c.strong_cursor = "\x1b[34l";
  return c;
}
TerminalCaps xterm_like() {
  TerminalCaps c = tmux_like();
  c.erase_uses_background = true;
  c.margins = true;
  c.line_feed = LineFeed::down_return;  // ONLCR: the tty writes CR LF
  c.show_cursor = "\x1b[?12l\x1b[?25h";
  c.strong_cursor = "\x1b[?12;25h";
  return c;
}
TerminalCaps bare() {  // cursor addressing, and showing and hiding the cursor
  TerminalCaps c;
  c.back_space = false;
  c.plain_return = false;
  c.hide_cursor = "\x1b[?25l";
  c.show_cursor = c.strong_cursor = "\x1b[?25h";
  return c;
}

struct Profile {
  const char* name;
  TerminalCaps caps;
};
void PrintTo(const Profile& p, std::ostream* os) { *os << p.name; }
const Profile profiles[] = {{"tmux", tmux_like()}, {"xterm", xterm_like()}, {"bare", bare()}};

struct Emulator {
  VTerm* vt;
  VTermScreen* screen;
  bool cursor_visible = true;
  LineFeed line_feed;

  Emulator(int rows, int columns, const TerminalCaps& caps) : vt(vterm_new(rows, columns)), line_feed(caps.line_feed) {
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* self) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(self)->cursor_visible = value->boolean != 0;
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
    if (caps.margins) feed("\x1b[?69h");
  }
  ~Emulator() { vterm_free(vt); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // As the tty passes it on: with ONLCR a line feed goes out as CR LF.
  void feed(const std::string& bytes) {
    std::string out;
    for (char ch : bytes) {
      if (ch == '\n' && line_feed == LineFeed::down_return) out += '\r';
      out += ch;
    }
    vterm_input_write(vt, out.data(), out.size());
  }

  static int color_of(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue;
  }

  // The first cells that differ from the grid, as text; empty when none.
  std::string differences(const std::vector<ScreenCell>& grid, int columns, int skip_from = -1, int skip_to = -1) const {
    std::string out;
    int shown = 0;
    for (std::size_t i = 0; i < grid.size() && shown < 5; ++i) {
      const int r = static_cast<int>(i) / columns;
      const int c = static_cast<int>(i) % columns;
      if (static_cast<int>(i) >= skip_from && static_cast<int>(i) < skip_to) continue;
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      const ScreenCell& want = grid[i];
      const char32_t got = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
      const int fg = color_of(cell.fg);
      const int bg = color_of(cell.bg);
      bool same = got == want.ch && bg == want.look.bg && (cell.attrs.reverse != 0) == want.look.reverse &&
                  (cell.attrs.underline != 0) == want.look.underline;
      // Only the background of a plain blank shows.
      if (same && !(want.ch == U' ' && !want.look.reverse && !want.look.underline)) {
        same = fg == want.look.fg && (cell.attrs.bold != 0) == want.look.bold && (cell.attrs.blink != 0) == want.look.blink;
      }
      if (!same) {
        ++shown;
        char line[200];
        std::snprintf(line, sizeof line, "row %d column %d: U+%04X fg %d bg %d rev %d, want U+%04X fg %d bg %d rev %d\n", r, c,
                      static_cast<unsigned>(got), fg, bg, cell.attrs.reverse, static_cast<unsigned>(want.ch), want.look.fg,
                      want.look.bg, want.look.reverse);
        out += line;
      }
    }
    return out;
  }

  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos;
  }
};

// A screen like the program's: a frame of line-drawing characters, a listing window
// of coloured rows beside a panel, a bar, and blanks of several backgrounds.
struct Screen {
  int rows;
  int columns;
  std::vector<ScreenCell> cells;
  Screen(int r, int c) : rows(r), columns(c), cells(static_cast<std::size_t>(r * c)) {}
  ScreenCell& at(int r, int c) { return cells[static_cast<std::size_t>(r * columns + c)]; }
  void text(int r, int c, const std::u32string& s, CellLook look) {
    for (std::size_t i = 0; i < s.size() && c + static_cast<int>(i) < columns; ++i) at(r, c + static_cast<int>(i)) = {s[i], look};
  }
};

CellLook look(int fg, int bg, bool bold = false) {
  CellLook l;
  l.fg = fg;
  l.bg = bg;
  l.bold = bold;
  return l;
}

std::u32string listing_line(int n) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " F%07d TXT %8d  1/%02d/00 %2d:00%cm ...A ", n * 2, (n * 7919) % 4099, 1 + n / 12,
                1 + n % 12, n % 24 < 12 ? 'a' : 'p');
  std::u32string out;
  for (const char* p = buffer; *p != '\0'; ++p) out += static_cast<char32_t>(*p);
  return out;
}

// The listing of entries first.. in rows 7-22 between columns 1 and 46, the bar on
// `bar`, a panel of its own beside it.
Screen program_screen(int first, int bar, int rows = 25, int columns = 80) {
  Screen s(rows, columns);
  const CellLook frame = look(15, 4);
  for (ScreenCell& c : s.cells) c = {U' ', look(7, 4)};
  for (int c = 0; c < 48; ++c) {
    s.at(5, c) = {U'═', frame};
    s.at(23, c) = {U'═', frame};
  }
  for (int r = 6; r < 23; ++r) {
    s.at(r, 0) = {U'║', frame};
    s.at(r, 47) = {U'║', frame};
  }
  for (int r = 7; r <= 22; ++r) {
    const int n = first + r - 7;
    s.text(r, 1, listing_line(n), r - 7 == bar ? look(15, 0) : look(0, 7));
    s.text(r, 52, U"Panel line " + std::u32string(1, static_cast<char32_t>(U'A' + r)), look(11, 4));
  }
  s.text(24, 0, U"Last row to the last column with a box corner at its end, then nothing more to see ╝", look(14, 1));
  return s;
}

class Player {
 public:
  Player(const TerminalCaps& caps, int rows, int columns) : caps_(caps), emulator_(rows, columns, caps), columns_(columns) {
    encoder_.reset(caps, rows, columns);
  }
  // Shows `s`, the cursor as wished; the bytes it took.
  std::string show(const Screen& s, CursorWish cursor = {}, std::optional<MovedLines> moved = std::nullopt) {
    const std::string bytes = encoder_.frame(s.cells, cursor, moved);
    emulator_.feed(bytes);
    return bytes;
  }
  void resize(int rows, int columns) {
    vterm_set_size(emulator_.vt, rows, columns);
    encoder_.reset(caps_, rows, columns);
    columns_ = columns;
  }
  ScreenEncoder& encoder() { return encoder_; }
  Emulator& emulator() { return emulator_; }
  std::string differences(const Screen& s, int skip_from = -1, int skip_to = -1) const {
    return emulator_.differences(s.cells, columns_, skip_from, skip_to);
  }

 private:
  TerminalCaps caps_;
  ScreenEncoder encoder_;
  Emulator emulator_;
  int columns_;
};

class TerminalEncoder : public ::testing::TestWithParam<Profile> {
 protected:
  void SetUp() override { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

// A listing scrolled up and down, by one line and by pages, with and without the
// program's hint, the bar moving: every frame shows the grid exactly.
TEST_P(TerminalEncoder, ScrollsAndBarMovesShowTheGrid) {
  Player p(GetParam().caps, 25, 80);
  int first = 0;
  int bar = 0;
  p.show(program_screen(first, bar));
  ASSERT_EQ(p.differences(program_screen(first, bar)), "") << "first frame";
  const MovedLines window{7, 1, 22, 46, 0};
  struct Step {
    const char* what;
    int lines;  // the listing moves by this many (up when positive)
    int bar;
    bool hint;
  };
  const Step steps[] = {{"bar down", 0, 15, false}, {"scroll up one", 1, 15, true},   {"again", 1, 15, true},
                        {"unhinted", 1, 15, false}, {"page", 16, 15, true},          {"three", 3, 15, true},
                        {"down one", -1, 0, true},  {"down two", -2, 0, true},        {"bar inside", 0, 7, false}};
  for (const Step& step : steps) {
    first += step.lines;
    bar = step.bar;
    MovedLines moved = window;
    moved.lines = step.lines;
    const Screen next = program_screen(first, bar);
    p.show(next, {}, step.hint && step.lines != 0 ? std::optional(moved) : std::nullopt);
    EXPECT_EQ(p.differences(next), "") << step.what;
  }
}

// A screen whose rows all move across the whole width is moved by the terminal, in
// far fewer bytes than drawing it again.
TEST_P(TerminalEncoder, WholeWidthLinesMovedByTheTerminalWhereItCan) {
  Player p(GetParam().caps, 25, 80);
  Screen before(25, 80);
  for (int r = 0; r < 25; ++r) before.text(r, 0, listing_line(r) + listing_line(r + 50), look(r % 8, (r + 3) % 8));
  p.show(before);
  Screen after(25, 80);
  for (int r = 0; r < 24; ++r) after.text(r, 0, listing_line(r + 1) + listing_line(r + 51), look((r + 1) % 8, (r + 4) % 8));
  after.text(24, 0, U"a new last line", look(2, 0));
  const std::string bytes = p.show(after, {}, MovedLines{0, 0, 24, 79, 1});
  EXPECT_EQ(p.differences(after), "");
  if (GetParam().caps.scroll_region) {
    EXPECT_LT(bytes.size(), 120u) << bytes;
  }
}

// Random changes over random screens: colours, line-drawing and other characters,
// blanks of every background, runs to the last column, the cursor wherever.
TEST_P(TerminalEncoder, RandomFramesShowTheGrid) {
  std::mt19937 random(17);
  Player p(GetParam().caps, 25, 80);
  const char32_t characters[] = {U' ', U' ', U' ', U'a', U'Z', U'7', U'═', U'║', U'╔', U'░', U'█', U'ü', U'·', U'→'};
  Screen s(25, 80);
  for (int frame = 0; frame < 60; ++frame) {
    const int changes = frame % 10 == 0 ? 2000 : static_cast<int>(random() % 60);
    for (int i = 0; i < changes; ++i) {
      ScreenCell& c = s.cells[random() % s.cells.size()];
      c.ch = characters[random() % std::size(characters)];
      c.look = look(static_cast<int>(random() % 17) - 1, static_cast<int>(random() % 17) - 1, random() % 4 == 0);
      c.look.reverse = random() % 9 == 0;
      c.look.underline = random() % 11 == 0;
      c.look.blink = random() % 13 == 0;
    }
    if (frame % 7 == 3) {  // a row blanked from somewhere to its end
      const int r = static_cast<int>(random() % 25);
      const int bg = frame % 2 == 0 ? -1 : 3;
      for (int c = static_cast<int>(random() % 80); c < 80; ++c) s.at(r, c) = {U' ', look(-1, bg)};
    }
    std::optional<MovedLines> moved;
    if (frame % 5 == 1) {  // a window's lines moved, as the program scrolls them
      MovedLines m;
      m.top = static_cast<int>(random() % 20);
      m.bottom = m.top + 2 + static_cast<int>(random() % static_cast<unsigned>(24 - m.top - 1));
      m.left = frame % 2 == 0 ? 0 : static_cast<int>(random() % 40);
      m.right = frame % 2 == 0 ? 79 : m.left + static_cast<int>(random() % 40);
      m.lines = (frame % 3 == 0 ? -1 : 1) * (1 + static_cast<int>(random() % 2));
      const Screen before = s;
      for (int r = m.top; r <= m.bottom; ++r) {
        const int from = r + m.lines;
        for (int c = m.left; c <= m.right; ++c) {
          s.at(r, c) = from >= m.top && from <= m.bottom ? before.cells[static_cast<std::size_t>(from * 80 + c)]
                                                         : ScreenCell{U'n', look(1, 2)};
        }
      }
      moved = m;
    }
    CursorWish cursor{static_cast<int>(random() % 25), static_cast<int>(random() % 80),
                      static_cast<CursorLook>(random() % 3)};
    p.show(s, cursor, moved);
    ASSERT_EQ(p.differences(s), "") << "frame " << frame;
    if (cursor.look != CursorLook::hidden) {
      EXPECT_EQ(p.emulator().cursor().row, cursor.row) << "frame " << frame;
      EXPECT_EQ(p.emulator().cursor().col, cursor.col) << "frame " << frame;
    }
    EXPECT_EQ(p.emulator().cursor_visible, cursor.look != CursorLook::hidden) << "frame " << frame << " look " << static_cast<int>(cursor.look);
  }
}

// Nothing changed: not one byte, not even for the cursor; a cursor that only moves
// costs a move, and its look is sent only when it changes.
TEST_P(TerminalEncoder, AnUnchangedFrameCostsNothing) {
  Player p(GetParam().caps, 25, 80);
  const Screen s = program_screen(0, 3);
  p.show(s, {9, 5, CursorLook::normal});
  EXPECT_EQ(p.show(s, {9, 5, CursorLook::normal}), "");
  const std::string moved = p.show(s, {9, 6, CursorLook::normal});
  EXPECT_LE(moved.size(), 8u) << moved;
  EXPECT_EQ(moved.find("25h"), std::string::npos) << moved;
  p.show(s, {});
  EXPECT_EQ(p.show(s, {}), "");
  EXPECT_FALSE(p.emulator().cursor_visible);
}

// What something else wrote over the screen (a command, a terminal that reset
// itself) is painted over entirely once the encoder is told; so is a terminal of a
// new size, with the screen smaller than the window.
TEST_P(TerminalEncoder, ScreensAfterACommandAndAResizeAreWhole) {
  Player p(GetParam().caps, 25, 80);
  p.show(program_screen(0, 0));
  p.emulator().feed(p.encoder().release());
  p.emulator().feed("\x1b[2J\x1b[H$ ls -l\r\ntotal 0\r\n\x1b[31;44mred\x1b[5;12r\x1b[?25l");
  p.encoder().forget();
  const Screen s = program_screen(3, 4);
  p.show(s, {2, 2, CursorLook::normal});
  EXPECT_EQ(p.differences(s), "");
  // A scroll after the command's region: the encoder set its own.
  const Screen scrolled = program_screen(4, 4);
  p.show(scrolled, {}, MovedLines{7, 1, 22, 46, 1});
  EXPECT_EQ(p.differences(scrolled), "");

  p.resize(30, 100);
  Screen larger(30, 100);
  const Screen inner = program_screen(5, 5);
  for (ScreenCell& c : larger.cells) c = {U' ', look(-1, 0)};
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) larger.at(r, c) = inner.cells[static_cast<std::size_t>(r * 80 + c)];
  }
  p.show(larger);
  EXPECT_EQ(p.differences(larger), "");
}

// A character the terminal shows two columns wide throws off nothing but itself:
// the cells after it and the cursor are where the grid has them, and the column it
// covered is drawn again once it has gone.
TEST_P(TerminalEncoder, AWideCharacterThrowsOffNothingElse) {
  Player p(GetParam().caps, 25, 80);
  Screen s = program_screen(0, 0);
  p.show(s);
  s.at(10, 20) = {U'中', look(15, 0)};
  s.at(10, 22) = {U'x', look(15, 0)};
  s.at(11, 21) = {U'y', look(0, 7)};
  p.show(s, {12, 30, CursorLook::normal});
  EXPECT_EQ(p.differences(s, 10 * 80 + 20, 10 * 80 + 22), "");
  EXPECT_EQ(p.emulator().cursor().row, 12);
  EXPECT_EQ(p.emulator().cursor().col, 30);
  // Once it is gone, both of its columns show the grid again.
  s.at(10, 20) = {U'w', look(15, 0)};
  p.show(s, {12, 30, CursorLook::normal});
  EXPECT_EQ(p.differences(s), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalEncoder, ::testing::ValuesIn(profiles),
                         [](const auto& info) { return std::string(info.param.name); });

// On the terminal the benchmark plays (tmux: no margins, no erase in colour), a
// listing window beside a panel, scrolled by a line, takes well under the bytes of
// its rows: the cells that differ, reached down their columns.
TEST(TerminalEncoderBytes, AScrolledListingCostsItsChangedCells) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  Player p(tmux_like(), 25, 80);
  p.show(program_screen(100, 15));
  const std::string bytes = p.show(program_screen(101, 15), {}, MovedLines{7, 1, 22, 46, 1});
  EXPECT_EQ(p.differences(program_screen(101, 15)), "");
  EXPECT_LT(bytes.size(), 16u * 24u) << bytes;
}

}  // namespace
}  // namespace corvina::platform
