#include "platform/host/terminal_signals.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/dos/temporary_files.h"
#include "platform/host/descriptor.h"

namespace corvina::platform::host_signals {

namespace {

constexpr int in_fd = STDIN_FILENO;
constexpr int out_fd = STDOUT_FILENO;

// How long a command may take to end after the signal that ends the program, before
// it is sent the hang-up, and again after that.
constexpr int command_grace_ms = 1000;
// How long a command may take to stop itself on the stop of the program.
constexpr int command_stop_ms = 300;

struct Emergency {
  volatile std::sig_atomic_t restore_modes = 0;   // put `original` back
  volatile std::sig_atomic_t restore_screen = 0;  // write `screen`
  termios original{};
  // Replaced only while restore_screen is 0, so a handler never sees it change.
  std::unique_ptr<char[]> screen;
  std::size_t screen_length = 0;
  // The handlers wake the key wait through this pipe. Closed by uninstall() once the
  // handlers are gone.
  host_io::PipeEnds wake;
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t resumed = 0;
  volatile std::sig_atomic_t command_group = 0;  // pid_t fits: Linux pids are below 2^22
  volatile std::sig_atomic_t terminal_lent = 0;
};
Emergency emergency;

// Every signal whose default action ends the program.
constexpr std::array fatal_signals{SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,
                                   SIGILL,  SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGSYS};
// Those of them that are the program's own crash rather than a request to end.
bool is_crash(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGABRT || sig == SIGSYS;
}

struct SavedHandlers {
  std::array<struct sigaction, fatal_signals.size()> fatal{};
  struct sigaction winch {};
  struct sigaction tstp {};
  struct sigaction cont {};
};
SavedHandlers saved;

void emergency_restore() {
  const HeldTtou held;
  if (emergency.terminal_lent) {
    ::tcsetpgrp(in_fd, ::getpgrp());
    emergency.terminal_lent = 0;
  }
  if (emergency.restore_screen) {
    // Nothing is left to do about a terminal that fails here.
    (void)host_io::write_fully(out_fd, emergency.screen.get(), emergency.screen_length);
    emergency.restore_screen = 0;
  }
  // Stays armed: after a stop and a continue the modes are the program's again.
  if (emergency.restore_modes) ::tcsetattr(in_fd, TCSANOW, &emergency.original);
}

void wake_up() {
  if (emergency.wake.write.valid()) {
    const char c = 1;
    // Non-blocking: a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(emergency.wake.write.get(), &c, 1);
  }
}

void sleep_ms(int ms) {
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Waits up to `ms` for the command to end (or, with `stop`, to stop); true if it did.
bool command_settles(pid_t group, int ms, bool stop) {
  for (int waited = 0;; waited += 10) {
    int status = 0;
    const pid_t r = ::waitpid(group, &status, WNOHANG | (stop ? WUNTRACED : 0));
    if (r == group || (r < 0 && errno == ECHILD)) return true;
    if (waited >= ms) return false;
    sleep_ms(10);
  }
}

// The program ends while a command has the terminal: the command ends with it.
void end_command(int sig) {
  const pid_t group = emergency.command_group;
  if (group <= 0) return;
  ::kill(-group, is_crash(sig) ? SIGTERM : sig);
  ::kill(-group, SIGCONT);  // a stopped command could not act on it
  if (!command_settles(group, command_grace_ms, false)) {
    ::kill(-group, SIGHUP);
    ::kill(-group, SIGCONT);
    command_settles(group, command_grace_ms, false);
  }
  emergency.command_group = 0;
}

void on_fatal_signal(int sig) {
  const int saved_errno = errno;
  // A file a copy was writing under a temporary name goes first: nothing else the
  // handler does can leave it behind.
  temporary_files::remove_all();
  end_command(sig);
  emergency_restore();
  // The handler was installed with SA_RESETHAND: raised again, the signal does what
  // it would have done once this handler returns.
  ::raise(sig);
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  emergency.resized = 1;
  wake_up();
  errno = saved_errno;
}

// Stops the program itself with the default action of `sig`; returns once continued.
void stop_here(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  struct sigaction mine {};
  ::sigaction(sig, &dfl, &mine);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(sig);  // stops here until continued
  ::sigaction(sig, &mine, nullptr);
}

void on_stop(int sig) {
  const int saved_errno = errno;
  const pid_t group = emergency.command_group;
  if (group > 0) {
    // The command stops with the program; the terminal's modes are the command's.
    // A program that handles the stop itself puts its screen back first.
    ::kill(-group, SIGTSTP);
    if (!command_settles(group, command_stop_ms, true)) ::kill(-group, SIGSTOP);
    stop_here(sig);
  } else {
    emergency_restore();
    stop_here(sig);
  }
  errno = saved_errno;
}

// Continued after a stop (of the program or, by the user's shell, of its job).
void on_continue(int) {
  const int saved_errno = errno;
  const pid_t group = emergency.command_group;
  if (group > 0) {
    // Brought back to the foreground: the command gets the terminal again. Left in
    // the background, the command waits stopped until the program is brought back.
    const HeldTtou held;
    if (::tcgetpgrp(in_fd) == ::getpgrp()) {
      ::tcsetpgrp(in_fd, group);
      ::kill(-group, SIGCONT);
    }
  } else {
    // The user's shell may have changed the terminal meanwhile (and a SIGSTOP gave
    // the program no chance to leave full-screen mode): the program takes up its
    // modes and draws its screen again.
    emergency.resumed = 1;
    wake_up();
  }
  errno = saved_errno;
}

void restore_at_exit() { emergency_restore(); }

void install_handler(int sig, void (*handler)(int), int flags, struct sigaction& old) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, nullptr, &old);
  if (old.sa_handler != SIG_IGN) ::sigaction(sig, &action, nullptr);
}

}  // namespace

HeldTtou::HeldTtou() {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old_);
}

HeldTtou::~HeldTtou() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

void install(const termios* original) {
  emergency.wake = host_io::make_pipe(O_CLOEXEC | O_NONBLOCK);
  if (original != nullptr) emergency.original = *original;
  emergency.restore_modes = original != nullptr ? 1 : 0;
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
    install_handler(fatal_signals[i], on_fatal_signal, SA_RESETHAND, saved.fatal[i]);
  }
  install_handler(SIGWINCH, on_resize, SA_RESTART, saved.winch);
  install_handler(SIGTSTP, on_stop, SA_RESTART, saved.tstp);
  install_handler(SIGCONT, on_continue, SA_RESTART, saved.cont);
  static const bool exit_hook = std::atexit(restore_at_exit) == 0;
  (void)exit_hook;
}

void uninstall() {
  emergency.restore_modes = 0;
  disarm_screen_restore();
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) ::sigaction(fatal_signals[i], &saved.fatal[i], nullptr);
  ::sigaction(SIGWINCH, &saved.winch, nullptr);
  ::sigaction(SIGTSTP, &saved.tstp, nullptr);
  ::sigaction(SIGCONT, &saved.cont, nullptr);
  emergency.wake = {};
}

void arm_screen_restore(std::string_view bytes) {
  emergency.restore_screen = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  auto copy = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  emergency.screen = std::move(copy);
  emergency.screen_length = bytes.size();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  emergency.restore_screen = 1;
}

void disarm_screen_restore() { emergency.restore_screen = 0; }

int wake_fd() { return emergency.wake.read.get(); }

bool wake_pending() { return emergency.resized != 0 || emergency.resumed != 0; }

bool take_resized() {
  if (!emergency.resized) return false;
  emergency.resized = 0;
  return true;
}

bool take_resumed() {
  if (!emergency.resumed) return false;
  emergency.resumed = 0;
  return true;
}

void drain_wake() {
  if (!emergency.wake.read.valid()) return;
  char buffer[64];
  while (::read(emergency.wake.read.get(), buffer, sizeof buffer) > 0) {
  }
}

void set_foreground_command(pid_t group) { emergency.command_group = static_cast<std::sig_atomic_t>(group); }

void set_terminal_lent(bool lent) { emergency.terminal_lent = lent ? 1 : 0; }

}  // namespace corvina::platform::host_signals
