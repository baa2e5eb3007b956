// The built program in tmux at 80x25 as a user of a terminal program meets it: its
// command line, terminals it cannot use, signals and stops while a command runs,
// pasting, Esc on the command line, a cd through a link, keys typed during start-up,
// and an error of its own. Each time the terminal is checked afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/sim/temp_folder.h"
#include "tests/support/file_text.h"
#include "tests/support/run_output.h"
#include "tests/support/sanitized.h"
#include "tests/support/tmux_session.h"

namespace corvina::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A process of `parent` that owns the terminal (its group is the terminal's
// foreground group) and is blocked reading its standard input.
bool a_child_reads_the_terminal(pid_t parent) {
  std::istringstream children(run_output("pgrep -P " + std::to_string(parent)));
  for (std::string child; children >> child;) {
    // Fields of /proc/PID/stat after the command's name: state ppid pgrp session tty tpgid.
    const std::string stat = run_output("cat /proc/" + child + "/stat 2>/dev/null");
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 2));
    std::string state, ppid, pgrp, session, tty, tpgid;
    fields >> state >> ppid >> pgrp >> session >> tty >> tpgid;
    std::istringstream call(run_output("cat /proc/" + child + "/syscall 2>/dev/null"));
    std::string number, fd;
    call >> number >> fd;
    if (pgrp == tpgid && number == "0" && fd == "0x0") return true;
  }
  return false;
}

// The CPU time a process has used, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::istringstream stat(read_file("/proc/" + std::to_string(pid) + "/stat"));
  std::string field;
  long ticks = 0;
  // Fields 14 and 15 (user and system time) come after the command name in brackets.
  std::string whole = stat.str();
  std::istringstream rest(whole.substr(whole.rfind(')') + 2));
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i >= 14) ticks += std::atol(field.c_str());
  }
  return ticks;
}

class ProgramInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run_output("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    work_ = root_ / "c" / "work";
    fs::create_directories(work_ / "sub1");
    fs::create_directory_symlink("sub1", work_ / "linkdir");
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "tmp");
    std::ofstream(work_ / "alpha.txt") << "alpha";
    session_ = std::make_unique<TmuxSession>("corvina-program-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    session_.reset();
  }

  std::string environment() const {
    return "env HOME=" + quoted((root_ / "home").string()) + " CORVINA_DRIVES=" + quoted("C=" + (root_ / "c").string()) +
           " COMSPEC=/bin/sh TMPDIR=" + quoted((root_ / "tmp").string()) + " CORVINA_PRINTER=" +
           quoted((root_ / "printer.txt").string());
  }
  // The program under a shell that keeps its exit status, the terminal settings from
  // before and after it, and the directory it is in afterwards, and then stays. The
  // program runs in a subshell that `setup` prepares.
  std::string wrapped(const std::string& arguments = "", const std::string& setup = "") const {
    const std::string state = quoted(root_.string());
    return "stty -g > " + state + "/stty.before; (" + setup + "exec " + environment() + " " +
           quoted(CORVINA_BINARY) + " " + arguments + "); echo $? > " + state + "/status.new; stty -g > " + state +
           "/stty.after; pwd > " + state + "/pwd.after; mv " + state + "/status.new " + state +
           "/status; sleep 60";
  }
  // A fresh tmux server for the next case of a test.
  void new_session() {
    session_.reset();
    session_ = std::make_unique<TmuxSession>("corvina-program-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(++sessions_));
    for (const char* file : {"status", "begun", "command.pid", "got.txt"}) fs::remove(root_ / file);
  }
  void start(const std::string& arguments = "") const { session_->start(work_, wrapped(arguments)); }

  // The program's exit status, once it has ended; -1 when it did not end in time.
  int status() const {
    if (!eventually([&] { return fs::exists(root_ / "status"); }, 15s)) return -1;
    return std::atoi(read_file(root_ / "status").c_str());
  }
  void expect_terminal_restored() const {
    EXPECT_EQ(read_file(root_ / "stty.after"), read_file(root_ / "stty.before"));
    EXPECT_EQ(session_->format("#{alternate_on} #{cursor_flag}"), "0 1");
    EXPECT_TRUE(fs::is_empty(root_ / "tmp")) << "a temporary file was left behind";
  }
  pid_t program_pid() const {
    const std::string pane = session_->format("#{pane_pid}");
    return std::atoi(run_output("pgrep -P " + pane + " -x corvina").c_str());
  }
  // Ctrl+E, and the command line open: its cursor shows on the path line. (A paste
  // made before the line opened would be dropped, as keys typed ahead are.)
  bool open_command_line() const {
    session_->send("C-e");
    return session_->wait_for("Enter DOS Command") && eventually([&] {
             return session_->format("#{cursor_flag} #{cursor_y}") == "1 6";
           });
  }
  // Ctrl+E, the line pasted, Enter; true once the command has begun (it touches
  // `begun` first). The command runs in work_, two levels below root_; the line holds
  // 79 characters at most.
  bool run_command(const std::string& line) const {
    if (!open_command_line()) return false;
    session_->paste("touch ../../begun; " + line);
    // Enter once the whole paste is in: a key that comes while the line is still busy
    // with the one before is dropped, as ever.
    if (!session_->wait_for(line.substr(line.size() > 20 ? line.size() - 20 : 0))) return false;
    session_->send("Enter");
    return eventually([&] { return fs::exists(root_ / "begun"); });
  }
  pid_t command_pid() const {
    if (!eventually([&] { return !read_file(root_ / "command.pid").empty(); })) return 0;
    return std::atoi(read_file(root_ / "command.pid").c_str());
  }

  platform::sim::TempFolder folder_{"corvina-program"};
  fs::path root_ = folder_.path();
  fs::path work_;
  std::unique_ptr<TmuxSession> session_;
  int sessions_ = 0;
};

TEST_F(ProgramInTmux, HelpVersionAndAnythingElseOnTheCommandLine) {
  struct Case {
    const char* arguments;
    int status;
    const char* shown;
  };
  const Case cases[] = {
      {"--help", 0, "See corvina(1) for the keys and the rest."},
      {"--version", 0, "corvina 2."},
      {"--frobnicate", 2, "corvina: unknown option --frobnicate"},
      {"--help extra", 2, "corvina: --help takes no other argument"},
      {"one two", 2, "corvina: one directory at most"},
      {"no-such-dir", 2, "corvina: cannot start in no-such-dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    new_session();
    start(c.arguments);
    EXPECT_EQ(status(), c.status);
    EXPECT_TRUE(session_->wait_for(c.shown)) << session_->screen();
    expect_terminal_restored();
  }
}

// The directory given is entered as cd enters it: through a link, by the link's name.
TEST_F(ProgramInTmux, StartsInTheDirectoryGivenAndLeavesTheShellWhereItWas) {
  session_->start(work_, "export PWD=" + quoted(work_.string()) + "; " + wrapped("linkdir"));
  ASSERT_TRUE(session_->wait_for("C:\\WORK\\LINKDIR\\*.*")) << session_->screen();
  session_->send("Escape");
  ASSERT_TRUE(session_->wait_for("Confirm Exit"));
  session_->send("y");
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(read_file(root_ / "pwd.after"), work_.string() + "\n");
  expect_terminal_restored();
}

TEST_F(ProgramInTmux, ATerminalThatCannotPlaceTheCursorIsRefused) {
  session_->start(work_, wrapped("", "TERM=dumb; export TERM; "));
  EXPECT_EQ(status(), 1);
  EXPECT_TRUE(session_->wait_for("corvina: the terminal type \"dumb\" cannot place the cursor")) << session_->screen();
  EXPECT_EQ(session_->screen().find("Esc-Exit"), std::string::npos);
}

// An error the program does not expect (here: no descriptor left for the terminal)
// puts the terminal back and is named on one line.
TEST_F(ProgramInTmux, AnErrorOfTheProgramIsNamedAndTheTerminalPutBack) {
#if CORVINA_ASAN
  GTEST_SKIP() << "the sanitizers' own runtime needs descriptors the limit takes away";
#endif
  session_->start(work_, wrapped("", "ulimit -n 4; "));
  EXPECT_EQ(status(), 1);
  EXPECT_TRUE(session_->wait_for("corvina: cannot open the terminal")) << session_->screen();
  EXPECT_EQ(session_->screen().find("terminate"), std::string::npos) << session_->screen();
  expect_terminal_restored();
}

// A signal that ends the program while a command runs ends the command too, puts
// the terminal back and leaves no file.
TEST_F(ProgramInTmux, ASignalDuringACommandEndsTheCommandAndPutsTheTerminalBack) {
  for (const int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
    SCOPED_TRACE(sig);
    new_session();
    start();
    ASSERT_TRUE(session_->wait_for("C:\\WORK\\*.*")) << session_->screen();
    ASSERT_TRUE(run_command("sh -c 'echo $$ > ../../command.pid; exec sleep 300'"))
        << session_->screen();
    const pid_t command = command_pid();
    ASSERT_GT(command, 0);
    const pid_t program = program_pid();
    ASSERT_GT(program, 0);
    ::kill(program, sig);
    EXPECT_EQ(status(), 128 + sig) << session_->screen();
    EXPECT_TRUE(eventually([&] { return process_gone(command); })) << "the command was left running";
    expect_terminal_restored();
  }
}

// Stopped and continued by the user's shell, the program hands the terminal back to
// the command, which goes on reading it; nothing spins meanwhile.
TEST_F(ProgramInTmux, AStopAndAContinueGiveTheTerminalBackToTheCommand) {
  if (run_output("command -v bash").empty()) GTEST_SKIP() << "bash is not installed";
  for (const char* sig : {"TSTP", "STOP"}) {
    SCOPED_TRACE(sig);
    new_session();
    session_->start(work_, "HISTFILE= exec bash --norc --noprofile -i");  // the pane; no history kept
    ASSERT_TRUE(session_->wait_for("bash")) << session_->screen();
    run_output(session_->tmux("send-keys -t main -l " + quoted(environment() + " " + CORVINA_BINARY)));
    session_->send("Enter");
    ASSERT_TRUE(session_->wait_for("C:\\WORK\\*.*")) << session_->screen();
    ASSERT_TRUE(run_command("sleep 1; read answer; echo got-$answer > ../../got.txt"))
        << session_->screen();
    const pid_t program = program_pid();
    ASSERT_GT(program, 0);
    run_output(std::string("kill -") + sig + " " + std::to_string(program));
    ASSERT_TRUE(session_->wait_for("Stopped")) << session_->screen();
    run_output(session_->tmux("send-keys -t main -l fg"));
    session_->send("Enter");
    // The command reads again, in the foreground.
    ASSERT_TRUE(eventually([&] { return a_child_reads_the_terminal(program); }, 10s)) << session_->screen();
    run_output(session_->tmux("send-keys -t main -l hello"));
    session_->send("Enter");
    EXPECT_TRUE(eventually([&] { return read_file(root_ / "got.txt") == "got-hello\n"; })) << session_->screen();
    ASSERT_TRUE(session_->wait_for("Press Any Key to Continue")) << session_->screen();
    EXPECT_LT(cpu_ticks(program), 50) << "the program spun while the command ran";
    session_->send("Space");
    ASSERT_TRUE(session_->wait_for("C:\\WORK\\*.*")) << session_->screen();
    session_->send("Escape");
    ASSERT_TRUE(session_->wait_for("Confirm Exit"));
    session_->send("y");
    EXPECT_TRUE(eventually([&] { return process_gone(program); })) << session_->screen();
    EXPECT_EQ(session_->format("#{alternate_on}"), "0");
  }
}

TEST_F(ProgramInTmux, APastedCommandRunsOnEnterAndItsLineEndRunsNothing) {
  start();
  ASSERT_TRUE(session_->wait_for("C:\\WORK\\*.*")) << session_->screen();
  ASSERT_TRUE(open_command_line()) << session_->screen();
  session_->paste("touch pasted.txt\ntouch second.txt\n");
  ASSERT_TRUE(session_->wait_for("touch pasted.txt ")) << session_->screen();
  // The whole paste has been read, its line end too, and nothing ran.
  ASSERT_TRUE(session_->waits_for_key("corvina")) << session_->screen();
  EXPECT_FALSE(fs::exists(work_ / "pasted.txt"));
  session_->send("Enter");
  ASSERT_TRUE(session_->wait_for("Press Any Key to Continue")) << session_->screen();
  EXPECT_TRUE(fs::exists(work_ / "pasted.txt"));
  EXPECT_FALSE(fs::exists(work_ / "second.txt"));
  session_->send("Space");
  // In the browser a paste is no key.
  ASSERT_TRUE(session_->wait_for("PASTED   TXT")) << session_->screen();
  session_->paste("pasted");
  session_->send("Escape");
  ASSERT_TRUE(session_->wait_for("Confirm Exit")) << session_->screen();
  session_->send("y");
  EXPECT_EQ(status(), 0);
  expect_terminal_restored();
}

TEST_F(ProgramInTmux, EscOnTheCommandLineRunsNothing) {
  start();
  ASSERT_TRUE(session_->wait_for("C:\\WORK\\*.*")) << session_->screen();
  ASSERT_TRUE(open_command_line()) << session_->screen();
  session_->paste("touch escaped.txt");
  ASSERT_TRUE(session_->wait_for("touch escaped.txt")) << session_->screen();
  session_->send("Escape");
  ASSERT_TRUE(eventually([&] { return session_->screen().find("Enter DOS Command") == std::string::npos; }))
      << session_->screen();
  EXPECT_TRUE(session_->wait_for("C:\\WORK\\*.*")) << session_->screen();
  EXPECT_EQ(session_->screen().find("Press Any Key"), std::string::npos);
  EXPECT_FALSE(fs::exists(work_ / "escaped.txt"));
}

TEST_F(ProgramInTmux, ACdThroughALinkComesBackTheWayItWent) {
  start();
  ASSERT_TRUE(session_->wait_for("C:\\WORK\\*.*")) << session_->screen();
  ASSERT_TRUE(run_command("cd linkdir")) << session_->screen();
  ASSERT_TRUE(session_->wait_for("Press Any Key to Continue")) << session_->screen();
  session_->send("Space");
  EXPECT_TRUE(session_->wait_for("C:\\WORK\\LINKDIR\\*.*")) << session_->screen();
}

// In a folder too large for the listing, the first question ("Directory listing
// truncated") waits for a key pressed after it came up, whatever was typed while the
// program was on its way, and nothing typed shows on the program's screen.
TEST_F(ProgramInTmux, KeysTypedBeforeTheFirstQuestionDoNotAnswerIt) {
  // More entries than the 32,767 rows of the listing.
  for (int i = 0; i < 33'000; ++i) std::ofstream(work_ / ("f" + std::to_string(i) + ".txt"));
  session_->start(work_, wrapped("", "sleep 1; "));
  for (int i = 0; i < 3; ++i) run_output(session_->tmux("send-keys -t main -l t"));
  ASSERT_TRUE(session_->wait_for("Directory listing truncated", 30s)) << session_->screen();
  // Every key typed has been read by now; the question still waits for its answer.
  ASSERT_TRUE(session_->waits_for_key("corvina")) << session_->screen();
  EXPECT_NE(session_->screen().find("Directory listing truncated"), std::string::npos) << session_->screen();
  session_->send("Space");
  ASSERT_TRUE(eventually([&] { return session_->screen().find("truncated") == std::string::npos; }))
      << session_->screen();
  // The list window holds listing rows only: no typed letter was left on it.
  std::istringstream rows(session_->screen());
  int row = 0;
  for (std::string line; std::getline(rows, line);) {
    if (++row < 8) continue;
    EXPECT_EQ(line.substr(0, 48).find('t'), std::string::npos) << "row " << row << ": " << line;
  }
}

}  // namespace
}  // namespace corvina::test
