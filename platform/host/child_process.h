#pragma once
// Host child processes: finding a program, starting it with a clean slate of signals
// and descriptors, and waiting for it. The command interpreter and the printer pipe
// both start their programs here.
#include <sys/types.h>

#include <csignal>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvina::platform {

// The file a program name stands for: a name with a slash as it is, else the first
// executable match on PATH. Empty when there is none, with `dos_error` then 2 (not
// found) or 5 (found, but not a program that may be run).
std::string find_program(const std::string& name, int& dos_error);

// Whether `word` holds only characters that stand for themselves in a shell command.
bool needs_no_quoting(std::string_view word);

// The DOS error of a failed start: 2, 5, 8 or 11 (bad format).
int dos_error_for_start(int host_errno);

// How a child process is started.
struct ChildSetup {
  std::string program;            // the file to run
  std::vector<std::string> argv;  // argv[0] included
  std::vector<std::string> env;   // the child's whole environment
  std::string cwd;                // where it starts; empty: where the parent is
  int stdin_fd = -1;              // -1: the parent's
  int stdout_fd = -1;
  int stderr_fd = -1;
  // Further descriptors the child gets (eight at most), as (the parent's descriptor,
  // the number it has in the child); every other descriptor above 2 is closed.
  std::vector<std::pair<int, int>> extra_fds;
  bool own_terminal = false;      // own process group, put in the terminal's foreground
};

struct ChildStarted {
  pid_t pid = -1;     // -1: not started
  int dos_error = 0;  // with pid -1
};

// Starts the child with default signal handling and only the descriptors asked for;
// reports a failure of the program's start (missing, not runnable, cannot enter
// `cwd`) as a DOS error rather than as a child that ends at once. A child with its
// own terminal is known to the signal handlers (platform/host/terminal_signals.h)
// from its start until wait_child has seen it end.
ChildStarted start_child(const ChildSetup& setup);

// A descriptor to read while the child runs: `readable` is called whenever `fd` has
// bytes or has reached its end, and returns false once it needs no more watching.
struct ChildWatch {
  int fd = -1;  // -1: none
  std::function<bool()> readable;
};

// Waits for the child to end, reading `watch.fd` meanwhile when one is given. A
// child stopped while it holds the terminal (or one without a terminal of its own)
// is continued: on the command line there is no job control. A child that was
// stopped because it lost the terminal is continued only once the program has the
// terminal's foreground again, and gets the terminal then.
void wait_child(pid_t pid, bool own_group, const ChildWatch& watch = {});

// The parent's environment, as a list of NAME=value.
std::vector<std::string> current_environment();

// While a command runs, Ctrl+C and Ctrl+\ belong to it, not to the program that
// waits for it (as system() does it).
class QuietInterrupts {
 public:
  QuietInterrupts();
  ~QuietInterrupts();
  QuietInterrupts(const QuietInterrupts&) = delete;
  QuietInterrupts& operator=(const QuietInterrupts&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

// Hands the terminal's foreground to the command's process group and takes it back
// afterwards; inactive when the program does not own a terminal's foreground.
class TerminalHandover {
 public:
  TerminalHandover();
  ~TerminalHandover();
  TerminalHandover(const TerminalHandover&) = delete;
  TerminalHandover& operator=(const TerminalHandover&) = delete;
  bool active() const { return active_; }

 private:
  bool active_;
};

}  // namespace corvina::platform
