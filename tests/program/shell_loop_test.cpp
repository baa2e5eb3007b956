// The shell loop: browser turns, the command line, the command runner, the pause and
// the exit status.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "listing/entry_line.h"
#include "platform/sim/sim_machine.h"
#include "common/program_values.h"
#include "program/shell_loop.h"
#include "tests/support/keys.h"
#include "tests/support/program_fixture.h"

namespace corvina::test {
namespace {

using key::ctrl_e;
using key::enter;
using key::esc;
using key::f1;
using key::f2;
constexpr std::uint16_t space = ' ';
constexpr std::uint16_t letter_y = 'y';
constexpr std::uint16_t letter_a = 'a';

const std::string pause_line = "\r\n\n" + std::string(25, ' ') + "Press Any Key to Continue";
const std::string empty_line_note = "Type \"EXIT\" to return to Corvina ...";

struct ShellLoopTest : ProgramFixture {
  void type(std::initializer_list<std::uint16_t> codes) {
    for (const std::uint16_t code : codes) sim.keys.push(code);
  }
  // Quits the last browser.
  void quit() { type({esc, letter_y}); }
  std::filesystem::path host_cwd() const { return sim.machine.dos.host_current_directory(); }
  // Runs the program until its script runs out, leaving the screen as the user saw it.
  void run_until_waiting() {
    EXPECT_THROW(run_program(), platform::sim::ScriptExhausted);
  }
};

TEST_F(ShellLoopTest, QuittingGivesStatusZeroAndAClearedScreen) {
  sim.machine.console.set_text_attr(0x1E);
  quit();
  EXPECT_EQ(run_program(), 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(sim.row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(sim.attr(row, 40), 0x1E) << row;
  }
  EXPECT_EQ(sim.machine.video.cursor_shape(), platform::cursor_normal);
  EXPECT_TRUE(sim.shell.lines.empty());
}

TEST_F(ShellLoopTest, EnterOnAnUntouchedLineStartsTheInterpreterInteractively) {
  type({ctrl_e, enter, space});
  quit();
  EXPECT_EQ(run_program(), 0);
  ASSERT_EQ(sim.shell.lines.size(), 1u);
  EXPECT_EQ(sim.shell.lines[0], "");
  EXPECT_EQ(sim.tty.out, empty_line_note + pause_line);
}

// Esc leaves the line: nothing runs, no pause, and a fresh browser comes back; the
// typed line comes back with Ctrl+Home next time.
TEST_F(ShellLoopTest, EscOnTheCommandLineRunsNothingAndKeepsTheLine) {
  type({ctrl_e});
  sim.keys.push_text("rm -rf *");
  type({esc});
  run_until_waiting();
  EXPECT_TRUE(sim.shell.lines.empty());
  EXPECT_EQ(sim.tty.out, "");
  EXPECT_NE(sim.screen().find("C:\\*.*"), std::string::npos) << sim.screen();  // the browser again
  EXPECT_EQ(sim.screen().find("Enter DOS Command"), std::string::npos) << sim.screen();
}

TEST_F(ShellLoopTest, AfterEscCtrlHomeBringsBackTheTypedLine) {
  type({ctrl_e});
  sim.keys.push_text("ls -l   ");
  type({esc, ctrl_e, 0x7700 /* Ctrl+Home */, enter, space});
  quit();
  EXPECT_EQ(run_program(), 0);
  ASSERT_EQ(sim.shell.lines.size(), 1u);
  EXPECT_EQ(sim.shell.lines[0], "ls -l");
  EXPECT_EQ(sim.tty.out, pause_line);
}

TEST_F(ShellLoopTest, EscOnAnUntouchedLineRunsNothing) {
  type({ctrl_e, esc});
  quit();
  EXPECT_EQ(run_program(), 0);
  EXPECT_TRUE(sim.shell.lines.empty());
  EXPECT_EQ(sim.tty.out, "");
}

TEST_F(ShellLoopTest, TypedCommandKeepsTheCaseOfItsLetters) {
  type({ctrl_e});
  sim.keys.push_text("touch Report.txt");
  type({enter, space});
  quit();
  EXPECT_EQ(run_program(), 0);
  ASSERT_EQ(sim.shell.lines.size(), 1u);
  EXPECT_EQ(sim.shell.lines[0], "touch Report.txt");
}

TEST_F(ShellLoopTest, APastedLineEndRunsNothing) {
  type({ctrl_e});
  sim.keys.push_paste("touch pasted.txt\nrm -rf *");
  run_until_waiting();
  EXPECT_TRUE(sim.shell.lines.empty());
  EXPECT_EQ(sim.text(7, 3, 17), "touch pasted.txt ");
}

TEST_F(ShellLoopTest, APastedCommandRunsWhenEnterIsPressed) {
  type({ctrl_e});
  sim.keys.push_paste("touch pasted.txt");
  type({enter, space});
  quit();
  EXPECT_EQ(run_program(), 0);
  ASSERT_EQ(sim.shell.lines.size(), 1u);
  EXPECT_EQ(sim.shell.lines[0], "touch pasted.txt");
}

TEST_F(ShellLoopTest, PreviousCommandComesBackWithCtrlHome) {
  type({ctrl_e});
  sim.keys.push_text("ls");
  type({enter, space, ctrl_e, 0x7700 /* Ctrl+Home */, enter, space});
  quit();
  EXPECT_EQ(run_program(), 0);
  ASSERT_EQ(sim.shell.lines.size(), 2u);
  EXPECT_EQ(sim.shell.lines[1], "ls");
}

TEST_F(ShellLoopTest, CommandThatChangesDirectoryLeavesTheNextBrowserThere) {
  std::filesystem::create_directories(sim.drive_dir('C') / "sub");
  sim.shell.behaviour = [this](std::string_view, const std::string&) {
    platform::CommandOutcome outcome;
    outcome.started = true;
    outcome.final_dir = (sim.drive_dir('C') / "sub").string();
    return outcome;
  };
  type({ctrl_e});
  sim.keys.push_text("cd sub");
  type({enter, space});
  run_until_waiting();
  EXPECT_EQ(sim.text(7, 2, 12), " C:\\SUB\\*.* ");

  // Quitting later leaves the user in that directory.
  sim.shell.lines.clear();
  reset_program_state();
  type({ctrl_e});
  sim.keys.push_text("cd sub");
  type({enter, space});
  quit();
  EXPECT_EQ(run_program(), 0);
  EXPECT_EQ(host_cwd(), sim.drive_dir('C') / "sub");
  EXPECT_EQ(program().start_dir, "\\SUB");
}

TEST_F(ShellLoopTest, InterpreterThatCannotStartGivesTheErrorLineThenThePause) {
  sim.shell.behaviour = [](std::string_view, const std::string&) {
    platform::CommandOutcome outcome;
    outcome.started = false;
    outcome.dos_error = 2;  // no COMSPEC, no SHELL, no usable interpreter
    return outcome;
  };
  type({ctrl_e});
  sim.keys.push_text("dir");
  type({enter, space});
  quit();
  EXPECT_EQ(run_program(), 0);
  EXPECT_EQ(sim.tty.err, "ERROR: " + std::string(platform::Runtime::error_text(2)) + "\n");
  EXPECT_EQ(sim.tty.out, pause_line);
}

TEST_F(ShellLoopTest, BrowserEndingWithMinusOneGivesStatus255) {
  // The command takes the medium of drive C away; the next browser cannot read it.
  sim.shell.behaviour = [this](std::string_view, const std::string& cwd) {
    sim.fs.fail_paths(sim.drive_dir('C').string(), ENXIO);
    platform::CommandOutcome outcome;
    outcome.started = true;
    outcome.final_dir = cwd;
    return outcome;
  };
  type({ctrl_e, enter, space});
  // Abort the read, close "Cannot read directory", abort putting back the start.
  type({letter_a, space, letter_a});
  EXPECT_EQ(run_program(), 255);
  EXPECT_EQ(program().listing_buffer, nullptr);
}

TEST_F(ShellLoopTest, VerifyChoiceSurvivesACommandAndTheNextBrowser) {
  sim.machine.dos.set_verify(true);
  type({f2, f2, ctrl_e, enter, space, f2});
  run_until_waiting();
  EXPECT_EQ(sim.text(17, 56, 22), " F2 Verify - Now Off  ");
  EXPECT_EQ(program().verify_pref, 0);
  EXPECT_FALSE(sim.machine.dos.verify());
  EXPECT_EQ(program().saved_verify, 0) << "the next browser found the state the user chose";
}

TEST_F(ShellLoopTest, HelpKeyOnTheCommandLineLeavesTheReleasedBufferAlone) {
  // No help file anywhere: the help asks whether to search the drives; A gives up.
  type({ctrl_e, f1, letter_a});
  sim.keys.push_text("ls");
  type({enter, space});
  quit();
  EXPECT_EQ(run_program(), 0);
  ASSERT_EQ(sim.shell.lines.size(), 1u);
  EXPECT_EQ(sim.shell.lines[0], "ls");
  EXPECT_EQ(program().listing_buffer, nullptr);
}

}  // namespace
}  // namespace corvina::test

namespace corvina::test {
namespace {

// The command line's two keys type in the host names of the listing as it was when
// Ctrl+E was pressed, quoted for sh: F3 the highlighted row's, F4 the marked rows'.
TEST_F(ShellLoopTest, TheNameKeysTypeInTheListingsHostNames) {
  for (const char* name : {"a.txt", "b.txt", "it's here.txt", "Quarterly Report.txt"}) {
    std::ofstream(sim.drive_dir('C') / name) << "text";
  }
  const std::uint16_t f3 = platform::bios_key("F3");
  const std::uint16_t f4 = platform::bios_key("F4");
  // Sorted by name: A.TXT, B.TXT, IT'S~..., QUAR~...; three marked, the bar on the last.
  type({key::f9, key::letter('a'), key::ctrl_m, key::ctrl_m, key::ctrl_m, ctrl_e});
  sim.keys.push_text("ls -l ");
  type({f4, enter, space});
  type({key::f9, key::letter('q'), ctrl_e});
  sim.keys.push_text("cat ");
  type({f3, enter, space});
  // Nothing highlighted that has a name (a drive row), nothing marked: nothing to type.
  type({key::ctrl_pgup, ctrl_e});
  sim.keys.push_text("x");
  type({f3, f4, enter, space});
  quit();
  EXPECT_EQ(run_program(), 0);
  ASSERT_EQ(sim.shell.lines.size(), 3u);
  EXPECT_EQ(sim.shell.lines[0], "ls -l 'a.txt' 'b.txt' 'it'\\''s here.txt'");
  EXPECT_EQ(sim.shell.lines[1], "cat 'Quarterly Report.txt'");
  EXPECT_EQ(sim.shell.lines[2], "x");
}

// The line is the host's: every character typed goes to the interpreter as typed.
TEST_F(ShellLoopTest, TheCommandLineTakesUnicode) {
  type({ctrl_e});
  sim.keys.push_burst("touch caf\xC3\xA9.txt \xE6\x97\xA5.txt\r");
  type({space});
  quit();
  EXPECT_EQ(run_program(), 0);
  ASSERT_EQ(sim.shell.lines.size(), 1u);
  EXPECT_EQ(sim.shell.lines[0], "touch caf\xC3\xA9.txt \xE6\x97\xA5.txt");
}

}  // namespace
}  // namespace corvina::test
