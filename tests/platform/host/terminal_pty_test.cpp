// The terminal front end on a pseudo-terminal whose other side the test plays: what
// it writes to the terminal (keyboard modes, screens, colours), the keys it reads,
// and the terminal modes it leaves.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/bios/cp437.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_signals.h"
#include "platform/bios/video.h"
#include "tests/platform/host/template_front_end.h"
#include "tests/platform/host/terminal_pty.h"

namespace corvina::platform {
namespace {

using pty_test::ChildChannel;
using pty_test::PtyOptions;
using pty_test::PtyTerminal;

std::string terminal_modes() {
  termios t{};
  ::tcgetattr(STDIN_FILENO, &t);
  std::string modes;
  modes += (t.c_lflag & ICANON) ? "icanon" : "-icanon";
  modes += (t.c_lflag & ECHO) ? " echo" : " -echo";
  modes += (t.c_lflag & ISIG) ? " isig" : " -isig";
  modes += (t.c_iflag & IXON) ? " ixon" : " -ixon";
  return modes;
}

// The child: a screen with the template, acting on the parent's commands.
void front_end(const ChildChannel& channel) {
  {
    pty_test::TemplateFrontEnd screen;
    Video& video = screen.video;
    Terminal& terminal = screen.terminal;
    for (char c = channel.next_command(); c != 0 && c != 'q'; c = channel.next_command()) {
      switch (c) {
        case 'p':
          terminal.present();
          channel.report("shown");
          break;
        case 'k': {
          const Key k = terminal.wait_key();
          char line[24];
          std::snprintf(line, sizeof line, "%04X %02X%s", k.code, k.shift, k.pasted ? " pasted" : "");
          channel.report(line);
          break;
        }
        case 'c':
          terminal.begin_child();
          channel.report(terminal_modes());
          break;
        case 'e':
          terminal.end_child();
          channel.report(terminal_modes());
          break;
        case 'o':
          terminal.write_out("Ordinary \xc9\xcd\xbb\r\n");
          channel.report("written");
          break;
        case 'g':
          video.put_cell(0, 0, {'Z', 0x4F});
          channel.report("changed");
          break;
        case 'G':  // the control codes' glyphs, at the start of row 2
          for (int ch = 1; ch < 32; ++ch) video.put_cell(1, ch - 1, {static_cast<std::uint8_t>(ch), 0x07});
          video.put_cell(1, 31, {127, 0x07});
          terminal.present();
          channel.report("glyphs");
          break;
        case 'm':
          channel.report(terminal_modes());
          break;
        case 'b':
          terminal.sound(880);
          terminal.nosound();
          channel.report("rang");
          break;
        case 't':
          std::raise(SIGTERM);
          break;
        default:
          break;
      }
    }
  }
  channel.report("ended");
}

bool in_order(const std::string& text, std::initializer_list<std::string_view> parts) {
  std::size_t at = 0;
  for (std::string_view part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
  }
  return true;
}

constexpr std::string_view alternate_on = "\x1b[?1049h";
constexpr std::string_view alternate_off = "\x1b[?1049l";

TEST(TerminalPty, KittyProtocolIsPushedOnTheAlternateScreenAndPopped) {
  PtyTerminal pty({.kitty = true}, front_end);
  pty.command('p');
  const auto shown = pty.next_report();
  ASSERT_EQ(shown.line, "shown");
  EXPECT_TRUE(in_order(shown.output, {alternate_on, "\x1b[?u\x1b[?69$p\x1b[c", "\x1b[>1u"})) << shown.output;
  EXPECT_EQ(shown.output.find("\x1b[>4;2m"), std::string::npos);
  // Ctrl+M and Ctrl+C with Num Lock, as kitty sends them.
  for (auto [bytes, read] : {std::pair{"\x1b[109;5u", "320D 04"}, std::pair{"\x1b[99;133u", "2E03 24"},
                             std::pair{"\x1b[27;5u", "011B 04"}}) {
    pty.command('k');
    pty.type(bytes);
    EXPECT_EQ(pty.next_report().line, read) << bytes + 1;
  }
  pty.command('q');
  const auto ended = pty.next_report();
  EXPECT_EQ(ended.line, "ended");
  EXPECT_TRUE(in_order(ended.output, {"\x1b[<u", alternate_off})) << ended.output;
}

TEST(TerminalPty, ModifyOtherKeysWhereThereIsNoKittyProtocol) {
  PtyTerminal pty({}, front_end);
  pty.command('p');
  const auto shown = pty.next_report();
  EXPECT_TRUE(in_order(shown.output, {alternate_on, "\x1b[>4;2m\x1b[?2004h"})) << shown.output;
  EXPECT_EQ(shown.output.find("\x1b[>1u"), std::string::npos);
  pty.command('k');
  pty.type("\x1b[27;5;109~");
  EXPECT_EQ(pty.next_report().line, "320D 04");
  // Bracketed paste is on: pasted text comes as characters marked pasted.
  pty.command('k');
  pty.type("\x1b[200~A\r\x1b[201~");
  EXPECT_EQ(pty.next_report().line, "1E41 02 pasted");
  pty.command('q');
  const auto ended = pty.next_report();
  EXPECT_TRUE(in_order(ended.output, {"\x1b[>4m\x1b[?2004l", alternate_off})) << ended.output;
}

// xterm-256color can redefine colours: the CGA's own, exactly, and the palette is
// put back at the end.
TEST(TerminalPty, ExactCgaColoursWhereTheTerminalCanRedefineThem) {
  PtyTerminal pty({}, front_end);
  pty.command('p');
  const auto shown = pty.next_report();
  EXPECT_NE(shown.output.find("\x1b]4;17;rgb:00/00/AA"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("\x1b]4;22;rgb:AA/55/00"), std::string::npos);
  EXPECT_NE(shown.output.find("\x1b]4;31;rgb:FF/FF/FF"), std::string::npos);
  EXPECT_NE(shown.output.find("\x1b[38;5;31;48;5;17m"), std::string::npos);  // white on blue
  pty.command('q');
  EXPECT_NE(pty.next_report().output.find("\x1b]104"), std::string::npos);
}

TEST(TerminalPty, RawModeFromTheStartAndTheUsersModesForAChild) {
  PtyTerminal pty({}, front_end);
  pty.command('m');
  EXPECT_EQ(pty.next_report().line, "-icanon -echo -isig -ixon");  // before anything is shown
  pty.command('p');
  pty.next_report();
  pty.command('m');
  EXPECT_EQ(pty.next_report().line, "-icanon -echo -isig -ixon");
  pty.command('c');
  const auto child = pty.next_report();
  EXPECT_EQ(child.line, "icanon echo isig ixon");
  EXPECT_TRUE(in_order(child.output, {"\x1b[>4m", alternate_off})) << child.output;
  pty.command('e');
  EXPECT_EQ(pty.next_report().line, "-icanon -echo -isig -ixon");  // the program's again
  // Nothing changed on the screen: the key is read on the ordinary screen.
  pty.command('k');
  pty.type("a");
  const auto key = pty.next_report();
  EXPECT_EQ(key.line, "1E61 00");
  EXPECT_EQ(key.output.find(alternate_on), std::string::npos) << key.output;
  // Once the screen changed, the next key wait shows it again, keyboard modes too.
  pty.command('g');
  pty.next_report();
  pty.command('k');
  pty.type("b");
  const auto shown_again = pty.next_report();
  EXPECT_EQ(shown_again.line, "3062 00");
  EXPECT_TRUE(in_order(shown_again.output, {alternate_on, "Z", "\x1b[>4;2m"})) << shown_again.output;
  pty.command('q');
  EXPECT_EQ(pty.next_report().line, "ended");
}

TEST(TerminalPty, StandardOutputOnTheOrdinaryScreenInUtf8) {
  PtyTerminal pty({}, front_end);
  pty.command('p');
  pty.next_report();
  pty.command('o');
  const auto written = pty.next_report();
  EXPECT_TRUE(in_order(written.output, {"\x1b[>4m", alternate_off, "Ordinary \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r"}))
      << written.output;
  pty.command('m');
  EXPECT_EQ(pty.next_report().line, "-icanon -echo -isig -ixon");  // keys typed now are not echoed
  pty.command('q');
  EXPECT_EQ(pty.next_report().line, "ended");
}

// Every glyph of code page 437 reaches the screen, those of the control codes too.
TEST(TerminalPty, ControlCodesShowTheirGlyphs) {
  PtyTerminal pty({}, front_end);
  pty.command('p');
  pty.next_report();
  pty.command('G');
  const auto shown = pty.next_report();
  ASSERT_EQ(shown.line, "glyphs");
  std::string row;
  for (int ch = 1; ch < 32; ++ch) append_utf8(row, cp437_to_unicode(static_cast<std::uint8_t>(ch)));
  append_utf8(row, cp437_to_unicode(127));
  EXPECT_NE(shown.output.find(row), std::string::npos) << shown.output;
  pty.command('q');
  EXPECT_EQ(pty.next_report().line, "ended");
}

TEST(TerminalPty, TheSpeakerIsTheBellRungOnce) {
  PtyTerminal pty({}, front_end);
  pty.command('p');
  pty.next_report();
  pty.command('b');
  const auto full_screen = pty.next_report();
  EXPECT_EQ(std::count(full_screen.output.begin(), full_screen.output.end(), '\a'), 1) << full_screen.output;
  pty.command('o');
  pty.next_report();
  pty.command('b');
  const auto ordinary = pty.next_report();
  EXPECT_EQ(ordinary.output, "\a");
  pty.command('q');
  EXPECT_EQ(pty.next_report().line, "ended");
}

// A window made too small shows one line with the size needed, never a clipped
// screen; grown again, it shows the whole screen.
TEST(TerminalPty, AResizeBelowTheScreenShowsTheSizeNeededThenTheWholeScreen) {
  PtyTerminal pty({}, front_end);
  pty.command('p');
  pty.next_report();
  pty.command('k');
  pty.resize(60, 20);
  ::usleep(200000);
  pty.type("a");
  const auto small = pty.next_report();
  EXPECT_EQ(small.line, "1E61 00");
  EXPECT_NE(small.output.find("Corvina needs a window of 80x25; this one is 60x20"), std::string::npos)
      << small.output;
  EXPECT_EQ(small.output.find("F1-Help"), std::string::npos) << small.output;
  pty.command('k');
  pty.resize(80, 25);
  ::usleep(200000);
  pty.type("b");
  const auto large = pty.next_report();
  EXPECT_EQ(large.line, "3062 00");
  EXPECT_NE(large.output.find("Esc-Exit"), std::string::npos);
  EXPECT_NE(large.output.find("F1-Help"), std::string::npos);
  pty.command('q');
  EXPECT_EQ(pty.next_report().line, "ended");
}

TEST(TerminalPty, ASignalPutsTheTerminalBackAndEndsTheProgram) {
  PtyTerminal pty({}, front_end);
  pty.command('p');
  pty.next_report();
  pty.command('t');
  std::string rest;
  EXPECT_EQ(pty.wait_exit(rest), 128 + SIGTERM);
  EXPECT_TRUE(in_order(rest, {"\x1b[>4m\x1b[?2004l", alternate_off})) << rest;
}

// What puts the terminal back is written whole by a signal's handler, however long
// the terminal's strings make it.
TEST(TerminalPty, TheEmergencyRestoreIsWrittenWhole) {
  const std::string restore = "<" + std::string(3000, 'r') + ">";
  PtyTerminal pty({}, [&](const ChildChannel& channel) {
    host_signals::install(nullptr);
    host_signals::arm_screen_restore(restore);
    channel.next_command();
    std::raise(SIGTERM);
  });
  pty.command('t');
  std::string rest;
  EXPECT_EQ(pty.wait_exit(rest), 128 + SIGTERM);
  EXPECT_NE(rest.find(restore), std::string::npos) << rest.size() << " bytes";
}

}  // namespace
}  // namespace corvina::platform
