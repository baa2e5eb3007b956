// What the terminal front end writes, played on a terminal emulator (libvterm) of
// 80x25: after every frame the emulator's screen shows what the adapter holds, in
// characters and colours, however the frame got there (lines moved between left and
// right margins or across the whole width, rows redrawn, both at once), after a
// command wrote over the screen and after the window grew.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/bios/cga_colors.h"
#include "platform/bios/cp437.h"
#include "platform/host/terminal.h"
#include "platform/bios/video.h"
#include "tests/platform/host/template_front_end.h"
#include "tests/platform/host/terminal_pty.h"

namespace corvina::platform {
namespace {

using pty_test::ChildChannel;
using pty_test::PtyOptions;
using pty_test::PtyTerminal;

using pty_test::bar_attr;
using pty_test::list_attr;
using pty_test::list_bottom;
using pty_test::list_left;
using pty_test::list_right;
using pty_test::list_top;
using pty_test::write_row;

// The adapter's page as a report: characters and attributes in hex.
std::string page_report(const Video& video) {
  std::string out;
  char hex[3];
  for (const std::uint8_t b : video.page(0).first(Video::columns * Video::rows * 2)) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    out += hex;
  }
  return out;
}

// The child: the template with a listing in its window, then the parent's moves.
void moves_front_end(const ChildChannel& channel) {
  pty_test::TemplateFrontEnd screen;
  Video& video = screen.video;
  Terminal& terminal = screen.terminal;
  int first = 0;
  int bar = 0;
  const auto fill = [&] {
    for (int r = list_top; r <= list_bottom; ++r) write_row(video, r, first + r - list_top, r - list_top == bar ? bar_attr : list_attr);
  };
  fill();
  terminal.present();
  channel.report(page_report(video));
  for (char c = channel.next_command(); c != 0 && c != 'q'; c = channel.next_command()) {
    switch (c) {
      case 'u':  // Down on the last row: the window scrolls up one line
      case 'U':  // three times before one frame
        for (int i = 0; i < (c == 'u' ? 1 : 3); ++i) {
          write_row(video, list_top + bar, first + bar, list_attr);
          video.scroll(true, 1, list_top, list_left, list_bottom, list_right, list_attr);
          ++first;
          write_row(video, list_top + bar, first + bar, bar_attr);
        }
        break;
      case 'd':  // Up on the first row: the window scrolls down one line
        write_row(video, list_top + bar, first + bar, list_attr);
        video.scroll(false, 1, list_top, list_left, list_bottom, list_right, list_attr);
        --first;
        write_row(video, list_top + bar, first + bar, bar_attr);
        break;
      case 'b':  // the bar to the last row of the window
        write_row(video, list_top + bar, first + bar, list_attr);
        bar = list_bottom - list_top;
        write_row(video, list_top + bar, first + bar, bar_attr);
        break;
      case 't':  // the bar to the first row
        write_row(video, list_top + bar, first + bar, list_attr);
        bar = 0;
        write_row(video, list_top + bar, first + bar, bar_attr);
        break;
      case 'p':  // a page: the window scrolls line by line, all the way
        for (int i = 0; i <= list_bottom - list_top; ++i) {
          video.scroll(true, 1, list_top, list_left, list_bottom, list_right, list_attr);
          ++first;
          write_row(video, list_bottom, first + list_bottom - list_top, list_attr);
        }
        write_row(video, list_top + bar, first + bar, bar_attr);
        break;
      case 'w':  // the whole screen scrolls up a line, as the console does at its end
        video.scroll(true, 1, 0, 0, Video::rows - 1, Video::columns - 1, 0x07);
        video.put_cell(Video::rows - 1, 0, {'>', 0x0E});
        break;
      case 'c': {  // a command writes over the screen, leaving colours and a scrolling region set
        terminal.begin_child();
        const std::string junk = "\x1b[2J\x1b[3;9r\x1b[41;33mwhat a command wrote\r\n\x1b[?25l";
        [[maybe_unused]] const ssize_t n = ::write(1, junk.data(), junk.size());
        terminal.end_child();
        write_row(video, list_top + bar, first + bar + 7, bar_attr);
        break;
      }
      case 'm':  // two windows scroll in one frame
        video.scroll(true, 1, list_top, list_left, list_bottom, list_right, list_attr);
        video.scroll(true, 1, 14, 50, 21, 78, 0x1E);
        break;
      default:
        break;
    }
    terminal.present();
    channel.report(page_report(video));
  }
}

// The emulator on the parent's side of the pseudo-terminal.
class ScreenEmulator {
 public:
  ScreenEmulator() : vt_(vterm_new(Video::rows, Video::columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~ScreenEmulator() { vterm_free(vt_); }
  ScreenEmulator(const ScreenEmulator&) = delete;
  ScreenEmulator& operator=(const ScreenEmulator&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

  // The first few cells that differ from the page reported, as text; empty when none.
  std::string differences(const std::string& report) const {
    std::string out;
    int shown = 0;
    for (int r = 0; r < Video::rows && shown < 5; ++r) {
      for (int c = 0; c < Video::columns && shown < 5; ++c) {
        const std::size_t at = static_cast<std::size_t>((r * Video::columns + c) * 4);
        const auto ch = static_cast<std::uint8_t>(std::stoi(report.substr(at, 2), nullptr, 16));
        const auto attr = static_cast<std::uint8_t>(std::stoi(report.substr(at + 2, 2), nullptr, 16));
        const CellLook look = look_of(attr, ColorModel::palette);
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        const char32_t want = look.invisible ? U' ' : cp437_to_unicode(ch);
        const char32_t got = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
        const bool bg_ok = VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == look.bg;
        const bool fg_ok = want == U' ' || (VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == look.fg);
        if (got != want || !bg_ok || !fg_ok) {
          ++shown;
          char line[160];
          std::snprintf(line, sizeof line, "row %d column %d: U+%04X fg %d bg %d, want U+%04X fg %d bg %d\n", r + 1,
                        c + 1, static_cast<unsigned>(got), cell.fg.indexed.idx, cell.bg.indexed.idx,
                        static_cast<unsigned>(want), look.fg, look.bg);
          out += line;
        }
      }
    }
    return out;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

void play(bool margins) {
  PtyOptions options;
  options.left_right_margins = margins;
  PtyTerminal pty(options, moves_front_end);
  ScreenEmulator emulator;
  std::size_t bytes = 0;  // of the last frame
  auto frame = [&](const char* what) {
    const auto report = pty.next_report();
    bytes = report.output.size();
    ASSERT_EQ(report.line.size(), static_cast<std::size_t>(Video::columns * Video::rows * 4)) << what;
    emulator.feed(report.output);
    EXPECT_EQ(emulator.differences(report.line), "") << what;
  };
  frame("the first frame");
  for (const char* moves : {"bu", "u", "U", "uuuu", "td", "d", "p", "bp", "w", "m", "tu", "bd", "cu", "c"}) {
    for (const char* c = moves; *c != '\0'; ++c) {
      pty.command(*c);
      frame(moves);
      // Between margins the terminal moves the window's lines: a scroll and two rows.
      if (margins && std::string_view(moves) == "u") {
        EXPECT_LT(bytes, 200u) << "a scroll between margins";
      }
    }
  }
  // A larger window: the screen in its top left corner, scrolling as before.
  pty.resize(100, 30);
  emulator.resize(30, 100);
  for (const char* c = "nud"; *c != '\0'; ++c) {
    pty.command(*c);
    frame("after a resize");
  }
  pty.command('q');
}

TEST(TerminalScreen, FramesShowTheAdapterWhereLinesMoveBetweenMargins) { play(true); }

TEST(TerminalScreen, FramesShowTheAdapterWhereTheTerminalHasNoMargins) { play(false); }

}  // namespace
}  // namespace corvina::platform
