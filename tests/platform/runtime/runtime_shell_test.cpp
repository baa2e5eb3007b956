// The host command interpreter: which program runs, how the line reaches it, and
// the directory it ends in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos/dos_types.h"
#include "platform/host/command_shell.h"
#include "platform/sim/sim_parts.h"
#include "tests/platform/runtime/runtime_test_support.h"

namespace corvina::platform {
namespace {

namespace fs = std::filesystem;
using namespace testing;  // ScopedEnv, TempDir, read_file, write_file

// One of the program's standard descriptors pointed at a file for one scope.
class ScopedRedirect {
 public:
  ScopedRedirect(int fd, const fs::path& file, int flags) : fd_(fd), saved_(::dup(fd)) {
    const int opened = ::open(file.c_str(), flags, 0600);
    ::dup2(opened, fd);
    ::close(opened);
  }
  ~ScopedRedirect() {
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  ScopedRedirect(const ScopedRedirect&) = delete;
  ScopedRedirect& operator=(const ScopedRedirect&) = delete;

 private:
  int fd_;
  int saved_;
};

class HostShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "home");
  }

  CommandOutcome run(std::string_view line, const std::string& cwd) { return shell.run(line, cwd); }

  TempDir temp;
  const fs::path& dir = temp.path();
  sim::CapturedTty tty;
  HostShell shell{tty};
  // The machine's own start-up files stay out of the tests.
  ScopedEnv home{"HOME", "/nonexistent-home"};
  ScopedEnv env{"ENV", std::nullopt};
};

// The shells of the sh family that the runner knows and this machine has.
std::vector<std::string> sh_family() {
  std::vector<std::string> shells = {"/bin/sh"};
  for (const char* shell : {"/bin/bash", "/bin/dash"}) {
    if (::access(shell, X_OK) == 0) shells.emplace_back(shell);
  }
  return shells;
}

TEST_F(HostShellTest, RunsTheLineInTheGivenDirectoryOnTheTerminal) {
  for (const std::string& interpreter : sh_family()) {
    SCOPED_TRACE(interpreter);
    ScopedEnv comspec("COMSPEC", interpreter);
    fs::remove(dir / "made.txt");
    const int children_before = tty.children;
    const CommandOutcome outcome = run("printf '%s\\n' \"a  b\" $0 > made.txt", dir.string());
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(read_file(dir / "made.txt"), "a  b\n" + interpreter + "\n");
    EXPECT_EQ(outcome.final_dir, dir.string());  // the directory it started in, as given
    EXPECT_EQ(tty.children, children_before + 1);
  }
}

TEST_F(HostShellTest, CarriesTheFinalDirectoryBack) {
  fs::create_directory_symlink("sub", dir / "linkdir");
  struct Case {
    const char* line;
    fs::path expected;
  };
  const Case cases[] = {
      {"cd sub", dir / "sub"},
      {"cd sub; exit 3", dir / "sub"},
      {"cd sub && cd ..", dir},
      {"set -C; : > sub/x; cd sub", dir / "sub"},   // noclobber does not stop the report
      {"pwd() { echo elsewhere; }; printf() { :; }; cd sub", dir / "sub"},
      {"cd sub; false", dir / "sub"},
      {"set -e; cd sub; false", dir / "sub"},
      {"cd sub; trap 'echo bye > bye.txt' EXIT", dir / "sub"},  // its own trap, and the report
      {"trap - EXIT; cd sub", dir / "sub"},
      {"cd sub; exec 3>three.txt", dir / "sub"},    // its own descriptor 3
      {"cd linkdir", dir / "linkdir"},              // the way it went, not the link's target
      {"cd linkdir; PWD=/; export PWD", dir / "sub"},  // a PWD that lies: where it is
      {"cd sub; exec sleep 0.2", dir / "sub"},      // replaced by a program that runs on
  };
  for (const std::string& interpreter : sh_family()) {
    ScopedEnv comspec("COMSPEC", interpreter);
    for (const Case& c : cases) {
      SCOPED_TRACE(interpreter + ": " + c.line);
      fs::remove(dir / "sub" / "x");
      fs::remove(dir / "sub" / "bye.txt");
      const CommandOutcome outcome = run(c.line, dir.string());
      EXPECT_TRUE(outcome.started);
      EXPECT_EQ(outcome.final_dir, c.expected.string());
      if (std::string_view(c.line).find("bye") != std::string_view::npos) {
        EXPECT_EQ(read_file(dir / "sub" / "bye.txt"), "bye\n");
      }
    }
  }
}

// Started in a directory reached through a link, the interpreter starts there by
// that name: a line that stays comes back by it, one that goes to the same directory
// by another name comes back by that name.
TEST_F(HostShellTest, TheWayTheLineWentIsTheWayItComesBack) {
  fs::create_directory_symlink("sub", dir / "linkdir");
  const std::string start = (dir / "linkdir").string();
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"true", start},
      {"cd .", start},
      {"cd " + (dir / "sub").string(), (dir / "sub").string()},
      {"cd ..", dir.string()},
  };
  for (const std::string& interpreter : sh_family()) {
    ScopedEnv comspec("COMSPEC", interpreter);
    ScopedEnv stale("PWD", "/");
    for (const Case& c : cases) {
      SCOPED_TRACE(interpreter + ": " + c.line);
      EXPECT_EQ(run(c.line, start).final_dir, c.expected);
    }
  }
}

// The line runs as typed: its messages show nothing of the runner, it sees no
// arguments and no descriptor beyond the standard three, and no file is left
// behind (not even in TMPDIR).
TEST_F(HostShellTest, TheLineRunsAsTypedAndLeavesNoFile) {
  const fs::path tmp = dir / "tmp";
  fs::create_directory(tmp);
  ScopedEnv tmpdir("TMPDIR", tmp.string());
  for (const std::string& interpreter : sh_family()) {
    SCOPED_TRACE(interpreter);
    ScopedEnv comspec("COMSPEC", interpreter);
    {
      const ScopedRedirect errors(STDERR_FILENO, dir / "errors.txt", O_WRONLY | O_CREAT | O_TRUNC);
      EXPECT_TRUE(run("echo ( oops", dir.string()).started);
    }
    const std::string errors = read_file(dir / "errors.txt");
    EXPECT_NE(errors.find("("), std::string::npos) << errors;  // the interpreter's own message
    for (const char* ours : {"trap", "printf", "PWD", "3>&-", "command"}) {
      EXPECT_EQ(errors.find(ours), std::string::npos) << ours << " in: " << errors;
    }
    fs::remove(dir / "seen.txt");
    EXPECT_TRUE(run("echo \"$#:$*\" > seen.txt; ls /proc/self/fd >> seen.txt", dir.string()).started);
    EXPECT_EQ(read_file(dir / "seen.txt"), "0:\n0\n1\n2\n3\n");  // 3 is ls's own listing
    EXPECT_TRUE(fs::is_empty(tmp));
  }
}

TEST_F(HostShellTest, ChoosesComspecThenShellThenBinSh) {
  // An interpreter that writes down how it was called.
  const fs::path fake = dir / "fake-shell";
  write_file(fake, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"" + (dir / "args.txt").string() + "\"\n",
             fs::perms::owner_all);
  {
    ScopedEnv comspec("COMSPEC", fake.string());
    ScopedEnv shell_var("SHELL", "/nonexistent/shell");
    const CommandOutcome outcome = run("cd sub; echo 'x'", dir.string());
    EXPECT_TRUE(outcome.started);
    // Not a shell the runner knows: the line reaches it untouched, the directory stays unknown.
    EXPECT_EQ(read_file(dir / "args.txt"), fake.string() + "|-c|cd sub; echo 'x'|");
    EXPECT_EQ(outcome.final_dir, "");
  }
  {
    ScopedEnv comspec("COMSPEC", std::nullopt);
    ScopedEnv shell_var("SHELL", fake.string());
    fs::remove(dir / "args.txt");
    EXPECT_TRUE(run("", dir.string()).started);
    EXPECT_EQ(read_file(dir / "args.txt"), fake.string() + "|");  // an empty line: no -c
  }
  {
    ScopedEnv comspec("COMSPEC", "");
    ScopedEnv shell_var("SHELL", std::nullopt);
    const CommandOutcome outcome = run("echo $0 > which.txt", dir.string());
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(read_file(dir / "which.txt"), "/bin/sh\n");
  }
}

TEST_F(HostShellTest, ReportsAnInterpreterThatCannotStart) {
  const fs::path not_runnable = dir / "not-runnable";
  write_file(not_runnable, "#!/bin/sh\n");
  const fs::path garbage = dir / "garbage";
  write_file(garbage, std::string("\x7f" "ELF\x01\x02\x03", 7), fs::perms::owner_all);
  struct Case {
    std::optional<std::string> comspec;
    std::optional<std::string> shell;
    int dos_error;
  };
  const Case cases[] = {
      {"/nonexistent/command.com", "/bin/sh", dos_file_not_found},
      {std::nullopt, "/nonexistent/bash", dos_file_not_found},
      {"no-such-interpreter-on-the-path", std::nullopt, dos_file_not_found},
      {not_runnable.string(), std::nullopt, dos_access_denied},
      {dir.string(), std::nullopt, dos_access_denied},
      {garbage.string(), std::nullopt, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comspec.value_or("(COMSPEC unset)") + " / " + c.shell.value_or("(SHELL unset)"));
    ScopedEnv comspec("COMSPEC", c.comspec);
    ScopedEnv shell_var("SHELL", c.shell);
    const int children_before = tty.children;
    const CommandOutcome outcome = run("echo never > never.txt", dir.string());
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.dos_error, c.dos_error);
    EXPECT_FALSE(fs::exists(dir / "never.txt"));
    if (c.dos_error != 11) {
      EXPECT_EQ(tty.children, children_before);  // found out before the hand-over
    }
  }
}

TEST_F(HostShellTest, ReportsAStartDirectoryThatIsGone) {
  ScopedEnv comspec("COMSPEC", "/bin/sh");
  const CommandOutcome outcome = run("echo never > never.txt", (dir / "gone").string());
  EXPECT_FALSE(outcome.started);
  EXPECT_EQ(outcome.dos_error, dos_path_not_found);
}

TEST_F(HostShellTest, AnInteractiveRunCarriesItsDirectoryBackAndReadsTheUsersStartupFile) {
  const fs::path home_dir = dir / "home";
  ScopedEnv home_var("HOME", home_dir.string());
  write_file(home_dir / ".bashrc", "echo bashrc > \"$HOME/read.txt\"\n");
  write_file(home_dir / "shrc", "echo shrc > \"$HOME/read.txt\"\n");
  // EXIT in capitals, as the program asks for it.
  write_file(dir / "typed.txt", "cd sub\nEXIT\necho still running > \"$HOME/after.txt\"\n");
  struct Case {
    std::string interpreter;
    const char* startup_read;
  };
  std::vector<Case> cases = {{"/bin/sh", "shrc\n"}};
  if (::access("/bin/bash", X_OK) == 0) cases.push_back({"/bin/bash", "bashrc\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interpreter);
    ScopedEnv comspec("COMSPEC", c.interpreter);
    ScopedEnv user_env("ENV", (home_dir / "shrc").string());
    fs::remove(home_dir / "read.txt");
    const ScopedRedirect typed(STDIN_FILENO, dir / "typed.txt", O_RDONLY);
    // The shell's prompts and its notes about job control.
    const ScopedRedirect prompts(STDERR_FILENO, dir / "prompts.txt", O_WRONLY | O_CREAT | O_TRUNC);
    const CommandOutcome outcome = run("", dir.string());
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.final_dir, (dir / "sub").string());
    EXPECT_EQ(read_file(home_dir / "read.txt"), c.startup_read);
    EXPECT_FALSE(fs::exists(home_dir / "after.txt"));
  }
}

TEST_F(HostShellTest, FindsProgramsOnThePath) {
  int dos_error = 0;
  ScopedEnv path("PATH", "/nonexistent:" + dir.string() + ":/bin");
  EXPECT_EQ(find_program("sh", dos_error), "/bin/sh");
  write_file(dir / "tool", "#!/bin/sh\n", fs::perms::owner_all);
  EXPECT_EQ(find_program("tool", dos_error), (dir / "tool").string());
  EXPECT_EQ(find_program("no-such-tool", dos_error), "");
  EXPECT_EQ(dos_error, dos_file_not_found);
  EXPECT_EQ(find_program("", dos_error), "");
}

}  // namespace
}  // namespace corvina::platform
