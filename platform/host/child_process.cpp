#include "platform/host/child_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_types.h"
#include "platform/host/descriptor.h"
#include "platform/host/terminal_signals.h"

extern char** environ;

namespace corvina::platform {

namespace {

// What the child reports through its status pipe when it cannot run the program.
struct StartFailure {
  int entering_cwd;  // 1: chdir failed; 0: exec failed
  int host_errno;
};

std::vector<char*> c_strings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

[[noreturn]] void report_and_exit(int status_fd, int entering_cwd) {
  const StartFailure failure{entering_cwd, errno};
  // Should this fail, the parent sees a program that ended at once with status 127.
  (void)host_io::write_fully(status_fd, &failure, sizeof failure);
  ::_exit(127);
}

// The most further descriptors a child can be given.
constexpr std::size_t max_extra_fds = 8;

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

  // The status pipe and the further descriptors first go above every number a
  // descriptor is placed on, so that placing one never overwrites another.
  int highest = 2;
  for (const auto& [from, to] : setup.extra_fds) highest = std::max(highest, to);
  if (status_fd <= highest) status_fd = ::fcntl(status_fd, F_DUPFD_CLOEXEC, highest + 1);
  std::array<int, max_extra_fds> staged{};
  for (std::size_t i = 0; i < setup.extra_fds.size(); ++i) {
    staged[i] = ::fcntl(setup.extra_fds[i].first, F_DUPFD_CLOEXEC, highest + 1);
  }

  const std::array<int, 3> wanted = {setup.stdin_fd, setup.stdout_fd, setup.stderr_fd};
  for (int target = 0; target < 3; ++target) {
    if (wanted[target] >= 0 && wanted[target] != target) ::dup2(wanted[target], target);
  }
  if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0) report_and_exit(status_fd, 1);
  // The program gets no descriptor of ours beyond the standard three and those asked
  // for; the ones asked for are all close-on-exec in the parent.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    const long max = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (max > 0 && max < 65536 ? max : 65536); ++fd) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  // dup2 leaves the placed descriptor open across exec.
  for (std::size_t i = 0; i < setup.extra_fds.size(); ++i) ::dup2(staged[i], setup.extra_fds[i].second);
  ::execve(setup.program.c_str(), argv, envp);
  report_and_exit(status_fd, 0);
}

// A stopped child is carried on: nothing here could resume it later. A child with a
// terminal of its own that stopped because it had lost the terminal (the program was
// stopped and brought back) gets the terminal first; while the program itself stands
// in the background, the child stays stopped until the program is brought back,
// when the continue handler hands it the terminal.
void carry_on(pid_t pid, bool own_group) {
  if (!own_group) {
    ::kill(pid, SIGCONT);
    return;
  }
  bool carry = false;
  {
    const host_signals::HeldTtou held;
    const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    if (foreground == ::getpgrp()) ::tcsetpgrp(STDIN_FILENO, pid);
    carry = foreground == ::getpgrp() || foreground == pid;
  }
  if (carry) ::kill(-pid, SIGCONT);
}

// The child's state changed, or a watched descriptor is ready: SIGCHLD is held and
// read through a signalfd, so that one poll sees both.
class ChildSignals {
 public:
  ChildSignals() {
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &chld, &old_);
    fd_.reset(::signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK));
  }
  ~ChildSignals() {
    fd_.reset();
    ::sigprocmask(SIG_SETMASK, &old_, nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

  int fd() const { return fd_.get(); }
  void drain() const {
    signalfd_siginfo info;
    while (::read(fd_.get(), &info, sizeof info) > 0) {
    }
  }

 private:
  sigset_t old_{};
  host_io::OwnedFd fd_;
};

// One look at the child: true once it has ended.
bool child_ended(pid_t pid, bool own_group, bool block) {
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WUNTRACED | (block ? 0 : WNOHANG));
  if (r < 0) return errno != EINTR;  // gone (reaped by a handler of the program's end)
  if (r == 0) return false;
  if (WIFSTOPPED(status)) {
    carry_on(pid, own_group);
    return false;
  }
  return true;
}

}  // namespace

QuietInterrupts::QuietInterrupts() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old_int_);
  ::sigaction(SIGQUIT, &ignore, &old_quit_);
}

QuietInterrupts::~QuietInterrupts() {
  ::sigaction(SIGINT, &old_int_, nullptr);
  ::sigaction(SIGQUIT, &old_quit_, nullptr);
}

TerminalHandover::TerminalHandover()
    : active_(::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) {
  if (active_) host_signals::set_terminal_lent(true);
}

TerminalHandover::~TerminalHandover() {
  if (!active_) return;
  // Taking the terminal back from the background needs SIGTTOU held off.
  const host_signals::HeldTtou held;
  ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
  host_signals::set_terminal_lent(false);
}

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
  if (setup.extra_fds.size() > max_extra_fds) {
    started.dos_error = dos_insufficient_memory;
    return started;
  }
  std::vector<char*> argv = c_strings(setup.argv);
  std::vector<char*> envp = c_strings(setup.env);
  host_io::PipeEnds status_pipe = host_io::make_pipe(O_CLOEXEC);
  if (!status_pipe.valid()) {
    started.dos_error = dos_error_for_start(errno);
    return started;
  }
  // Every signal is held off across the fork: until the child has put its handlers
  // back to the defaults, one of ours must not run in it (and SIGTTOU must not stop
  // it while it takes the terminal). In the parent, the handlers learn of the
  // command before any of them can run.
  sigset_t all, old_mask;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old_mask);

  const pid_t pid = ::fork();
  if (pid == 0) become_child(setup, argv.data(), envp.data(), status_pipe.write.get());
  const int fork_errno = errno;
  status_pipe.write.reset();
  if (pid < 0) {
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    started.dos_error = dos_error_for_start(fork_errno);
    return started;
  }
  if (setup.own_terminal) {
    // Both sides do it, so that neither order of running loses the terminal.
    ::setpgid(pid, pid);
    ::tcsetpgrp(STDIN_FILENO, pid);
    host_signals::set_foreground_command(pid);
  }
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);

  StartFailure failure{};
  ssize_t n;
  do {
    n = ::read(status_pipe.read.get(), &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  status_pipe.read.reset();
  if (n == static_cast<ssize_t>(sizeof failure)) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (setup.own_terminal) host_signals::set_foreground_command(0);
    started.dos_error = failure.entering_cwd ? dos_path_not_found : dos_error_for_start(failure.host_errno);
    return started;
  }
  started.pid = pid;  // exec closed the pipe: the program runs
  return started;
}

void wait_child(pid_t pid, bool own_group, const ChildWatch& watch) {
  struct Forget {
    bool own_group;
    ~Forget() {
      if (own_group) host_signals::set_foreground_command(0);
    }
  } forget{own_group};
  if (watch.fd < 0) {
    while (!child_ended(pid, own_group, true)) {
    }
    return;
  }
  const ChildSignals signals;
  bool watching = true;
  for (;;) {
    if (child_ended(pid, own_group, false)) break;
    pollfd p[2] = {{signals.fd(), POLLIN, 0}, {watching ? watch.fd : -1, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
    if (p[0].revents & POLLIN) signals.drain();
    if (watching && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) watching = watch.readable();
  }
  // What the child wrote just before it ended.
  while (watching) {
    pollfd p{watch.fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) break;
    watching = watch.readable();
  }
}

}  // namespace corvina::platform
