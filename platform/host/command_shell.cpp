#include "platform/host/command_shell.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/dos_types.h"

extern char** environ;

namespace corvina::platform {

namespace {

// What the child reports through its status pipe when it cannot run the program.
struct StartFailure {
  int entering_cwd;  // 1: chdir failed; 0: exec failed
  int host_errno;
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::vector<char*> c_strings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

[[noreturn]] void report_and_exit(int status_fd, int entering_cwd) {
  const StartFailure failure{entering_cwd, errno};
  [[maybe_unused]] const ssize_t n = ::write(status_fd, &failure, sizeof failure);
  ::_exit(127);
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_child(const ChildSetup& setup, char* const* argv, char* const* envp,
                               int status_fd) {
  if (setup.own_terminal) {
    ::setpgid(0, 0);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());  // every signal is still blocked here
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  const std::array<int, 3> wanted = {setup.stdin_fd, setup.stdout_fd, setup.stderr_fd};
  for (int target = 0; target < 3; ++target) {
    if (wanted[target] >= 0 && wanted[target] != target) ::dup2(wanted[target], target);
  }
  if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0) report_and_exit(status_fd, 1);
  // The program gets no descriptor of ours beyond the standard three.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    const long max = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (max > 0 && max < 65536 ? max : 65536); ++fd) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  ::execve(setup.program.c_str(), argv, envp);
  report_and_exit(status_fd, 0);
}

// While a command runs, Ctrl+C and Ctrl+\ belong to it, not to the program that
// waits for it (as system() does it).
class QuietInterrupts {
 public:
  QuietInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &old_int_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~QuietInterrupts() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
  }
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
  TerminalHandover() : active_(::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) {}
  ~TerminalHandover() {
    if (!active_) return;
    // Taking the terminal back from the background needs SIGTTOU held off.
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &old);
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  TerminalHandover(const TerminalHandover&) = delete;
  TerminalHandover& operator=(const TerminalHandover&) = delete;
  bool active() const { return active_; }

 private:
  bool active_;
};

// A private temporary file whose path can stand unquoted in a shell command.
class TempFile {
 public:
  explicit TempFile(const char* stem) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp != nullptr && *tmp == '/' && needs_no_quoting(tmp)) ? tmp : "/tmp";
    path_ = dir + "/" + stem + "-XXXXXX";
    const int fd = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd < 0) {
      path_.clear();
      return;
    }
    ::close(fd);
  }
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }

  bool write(std::string_view text) const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      else ok = (n < 0 && errno == EINTR);
    }
    return ::close(fd) == 0 && ok;
  }

  std::string read() const {
    std::string text;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR) break;
    }
    ::close(fd);
    return text;
  }

 private:
  std::string path_;
};

// How much of the interpreter's start-up the runner understands.
enum class ShellKind {
  bash,   // -c, and interactive through --rcfile
  posix,  // -c, and interactive through ENV
  sh,     // a shell of the sh family: -c only
  other,  // not a shell the runner knows: the final directory stays unknown
};

ShellKind kind_of(const std::string& interpreter) {
  std::string_view base = interpreter;
  if (const auto slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
  if (base == "bash") return ShellKind::bash;
  if (base == "sh" || base == "dash" || base == "ash") return ShellKind::posix;
  constexpr std::array<std::string_view, 9> family = {"ksh",  "ksh93", "mksh", "lksh", "pdksh",
                                                      "oksh", "zsh",   "yash", "posh"};
  for (const std::string_view name : family) {
    if (base == name) return ShellKind::sh;
  }
  return ShellKind::other;
}

std::string interpreter_name() {
  for (const char* variable : {"COMSPEC", "SHELL"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/bin/sh";
}

// Single quotes for the shell: the text comes back exactly.
std::string sh_quote(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Set before anything of the user's runs, so that a trap of the user's own replaces
// it rather than the other way round.
std::string exit_trap(const std::string& record_path) {
  return "trap 'command pwd -P >|" + record_path + " 2>/dev/null' EXIT";
}

// The start-up file of an interactive run: the trap, then the user's own file.
// The program asks the user to type EXIT to come back, so EXIT works as exit
// unless the user has a command of that name.
std::string interactive_startup(ShellKind kind, const std::string& record_path) {
  std::string text = exit_trap(record_path) + "\n";
  if (kind == ShellKind::bash) {
    text += "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n";
  } else if (const char* user_env = std::getenv("ENV")) {
    text += "ENV=" + sh_quote(user_env) + "; export ENV\n";
    text += "if [ -r \"$ENV\" ]; then . \"$ENV\"; fi\n";
  } else {
    text += "unset ENV\n";
  }
  text += "command -v EXIT >/dev/null 2>&1 || alias EXIT=exit\n";
  return text;
}

void set_variable(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  const std::string prefix = name + "=";
  for (std::string& entry : env) {
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      entry = prefix + value;
      return;
    }
  }
  env.push_back(prefix + value);
}

bool same_directory(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The directory the trap recorded: pwd's line without its line feed.
std::string recorded_directory(const TempFile& record, const std::string& cwd) {
  std::string dir = record.read();
  if (!dir.empty() && dir.back() == '\n') dir.pop_back();
  if (dir.empty() || dir.front() != '/') return {};
  // The directory the command started in keeps the form it was given in.
  if (!cwd.empty() && same_directory(dir, cwd)) return cwd;
  return dir;
}

}  // namespace

bool needs_no_quoting(std::string_view word) {
  for (const char c : word) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
    if (!plain) return false;
  }
  return true;
}

int dos_error_for_start(int host_errno) {
  switch (host_errno) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return dos_access_denied;
    case ENOEXEC:
      return 11;  // invalid format
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
      return dos_insufficient_memory;
    default:
      return dos_file_not_found;
  }
}

std::string find_program(const std::string& name, int& dos_error) {
  dos_error = dos_file_not_found;
  if (name.empty()) return {};
  const auto runnable = [&dos_error](const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) {
      dos_error = dos_access_denied;
      return false;
    }
    return true;
  };
  if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
  const char* path_variable = std::getenv("PATH");
  const std::string search = path_variable != nullptr ? path_variable : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t begin = 0; begin <= search.size();) {
    std::size_t end = search.find(':', begin);
    if (end == std::string::npos) end = search.size();
    const std::string dir = search.substr(begin, end - begin);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (runnable(candidate)) return candidate;
    begin = end + 1;
  }
  return {};
}

std::vector<std::string> current_environment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) env.emplace_back(*entry);
  return env;
}

ChildStarted start_child(const ChildSetup& setup) {
  ChildStarted started;
  std::vector<char*> argv = c_strings(setup.argv);
  std::vector<char*> envp = c_strings(setup.env);
  int status_pipe[2];
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
    started.dos_error = dos_error_for_start(errno);
    return started;
  }
  // Every signal is held off across the fork: until the child has put its handlers
  // back to the defaults, one of ours must not run in it (and SIGTTOU must not stop
  // it while it takes the terminal).
  sigset_t all, old_mask;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old_mask);

  const pid_t pid = ::fork();
  if (pid == 0) become_child(setup, argv.data(), envp.data(), status_pipe[1]);
  const int fork_errno = errno;
  close_fd(status_pipe[1]);
  if (pid < 0) {
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    close_fd(status_pipe[0]);
    started.dos_error = dos_error_for_start(fork_errno);
    return started;
  }
  if (setup.own_terminal) {
    // Both sides do it, so that neither order of running loses the terminal.
    ::setpgid(pid, pid);
    ::tcsetpgrp(STDIN_FILENO, pid);
  }
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);

  StartFailure failure{};
  ssize_t n;
  do {
    n = ::read(status_pipe[0], &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  close_fd(status_pipe[0]);
  if (n == static_cast<ssize_t>(sizeof failure)) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    started.dos_error = failure.entering_cwd ? dos_path_not_found : dos_error_for_start(failure.host_errno);
    return started;
  }
  started.pid = pid;  // exec closed the pipe: the program runs
  return started;
}

void wait_child(pid_t pid, bool own_group) {
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WUNTRACED);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!WIFSTOPPED(status)) return;
    // Nothing here could resume a stopped command later: carry it on now.
    ::kill(own_group ? -pid : pid, SIGCONT);
  }
}

CommandOutcome HostShell::run(std::string_view line, const std::string& cwd) {
  CommandOutcome outcome;
  const std::string name = interpreter_name();
  int dos_error = 0;
  ChildSetup setup;
  setup.program = find_program(name, dos_error);
  if (setup.program.empty()) {
    outcome.dos_error = dos_error;
    return outcome;
  }
  setup.argv.push_back(name);
  setup.env = current_environment();
  setup.cwd = cwd;

  const ShellKind kind = kind_of(name);
  std::optional<TempFile> record;
  std::optional<TempFile> startup;
  if (kind != ShellKind::other) record.emplace("corvina-dir");
  const bool can_record = record && !record->path().empty();
  if (!line.empty()) {
    setup.argv.push_back("-c");
    if (can_record) {
      setup.argv.push_back(exit_trap(record->path()) + "; " + std::string(line));
    } else {
      setup.argv.emplace_back(line);
    }
  } else if (kind != ShellKind::other) {
    // -i: interactive even when the program's input is not a terminal.
    if (can_record && kind != ShellKind::sh) {
      startup.emplace("corvina-rc");
      if (!startup->path().empty() && startup->write(interactive_startup(kind, record->path()))) {
        if (kind == ShellKind::bash) {
          setup.argv.push_back("--rcfile");
          setup.argv.push_back(startup->path());
        } else {
          set_variable(setup.env, "ENV", startup->path());
        }
      }
    }
    setup.argv.push_back("-i");
  }

  tty_.begin_child();
  ChildStarted started;
  {
    const QuietInterrupts quiet;
    const TerminalHandover handover;
    setup.own_terminal = handover.active();
    started = start_child(setup);
    if (started.pid > 0) wait_child(started.pid, setup.own_terminal);
  }
  tty_.end_child();

  if (started.pid < 0) {
    outcome.dos_error = started.dos_error;
    return outcome;
  }
  outcome.started = true;
  if (can_record) outcome.final_dir = recorded_directory(*record, cwd);
  return outcome;
}

}  // namespace corvina::platform
