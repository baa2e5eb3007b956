#pragma once
// The host command interpreter, and the starting of host child processes (the
// printer pipe starts its command the same way).
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/host_parts.h"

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
  bool own_terminal = false;      // own process group, put in the terminal's foreground
};

struct ChildStarted {
  pid_t pid = -1;     // -1: not started
  int dos_error = 0;  // with pid -1
};

// Starts the child with default signal handling and only the descriptors 0 to 2;
// reports a failure of the program's start (missing, not runnable, cannot enter
// `cwd`) as a DOS error rather than as a child that ends at once.
ChildStarted start_child(const ChildSetup& setup);
// Waits for the child to end; a child stopped by the terminal is continued.
void wait_child(pid_t pid, bool own_group);
// The parent's environment, as a list of NAME=value.
std::vector<std::string> current_environment();

// The interpreter named by COMSPEC, else SHELL, else /bin/sh, given the line with -c
// (started interactively for an empty line), on the terminal. For the sh family the
// directory the interpreter ends in is carried back through an EXIT trap that writes
// it to a private temporary file.
class HostShell : public CommandShell {
 public:
  explicit HostShell(Teletype& tty) : tty_(tty) {}
  CommandOutcome run(std::string_view line, const std::string& cwd) override;

 private:
  Teletype& tty_;
};

}  // namespace corvina::platform
