#include "platform/host/printer_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/host/child_process.h"

namespace corvina::platform {

namespace {

// Words a print command may start with that are not programs on the PATH.
constexpr std::array<std::string_view, 11> shell_words = {
    "exec", "command", "eval", "if", "for", "while", "until", "case", "{", "!", ":"};

// Whether the program a print command starts with is there to run. Commands that
// begin with anything but a plain program name are left to the shell.
bool command_runnable(std::string_view command) {
  int dos_error = 0;
  if (find_program("/bin/sh", dos_error).empty()) return false;
  const std::size_t begin = command.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return false;
  command.remove_prefix(begin);
  const std::string_view word = command.substr(0, command.find_first_of(" \t"));
  if (word.empty() || !needs_no_quoting(word)) return true;
  for (const std::string_view shell_word : shell_words) {
    if (word == shell_word) return true;
  }
  return !find_program(std::string(word), dos_error).empty();
}

// Whether a job could append to the file, without opening it (a FIFO's reader would
// see the end of its input).
bool file_writable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
  if (errno != ENOENT) return false;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// Writing into a pipe whose reader has gone must fail, not end the program: SIGPIPE
// is held off for the write and a pending one taken away.
class HeldSigpipe {
 public:
  HeldSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~HeldSigpipe() {
    if (!was_pending_) {
      const timespec no_wait{0, 0};
      while (::sigtimedwait(&pipe_, nullptr, &no_wait) == SIGPIPE) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  HeldSigpipe(const HeldSigpipe&) = delete;
  HeldSigpipe& operator=(const HeldSigpipe&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t old_{};
  bool was_pending_ = false;
};

}  // namespace

HostPrinter::HostPrinter(std::string setting) : setting_(std::move(setting)) { anchor_file_name(); }

HostPrinter::HostPrinter(FromEnvironment) {
  const char* value = std::getenv("CORVINA_PRINTER");
  if (value != nullptr && *value != '\0') {
    setting_ = value;
    anchor_file_name();
  } else {
    default_unsettled_ = true;
  }
}

void HostPrinter::anchor_file_name() {
  // A relative file name means the directory the program started in, not whichever
  // directory is current when a job begins.
  if (!setting_.empty() && !is_pipe() && setting_.front() != '/') {
    char start[4096];
    if (::getcwd(start, sizeof start) != nullptr) setting_ = std::string(start) + "/" + setting_;
  }
}

HostPrinter::~HostPrinter() { abandon(); }

void HostPrinter::settle_default() {
  if (!default_unsettled_) return;
  default_unsettled_ = false;
  setting_ = default_setting();
}

std::string HostPrinter::configured_setting() {
  const char* value = std::getenv("CORVINA_PRINTER");
  if (value != nullptr && *value != '\0') return value;
  return default_setting();
}

std::string HostPrinter::default_setting() {
  int dos_error = 0;
  return find_program("lp", dos_error).empty() ? std::string() : std::string("|lp");
}

bool HostPrinter::open() {
  settle_default();
  reap_left_running();
  if (fd_.valid() || child_ > 0) return true;
  if (setting_.empty()) return false;
  return is_pipe() ? open_pipe() : open_file();
}

bool HostPrinter::open_file() {
  // Non-blocking, so that a FIFO without a reader fails instead of hanging.
  fd_.reset(::open(setting_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  return fd_.valid();
}

bool HostPrinter::open_pipe() {
  if (!command_runnable(command())) return false;
  host_io::PipeEnds pipe = host_io::make_pipe(O_CLOEXEC);
  if (!pipe.valid()) return false;
  const host_io::OwnedFd null_fd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  // The print command's messages would land on the full-screen display.
  ChildSetup setup;
  setup.program = "/bin/sh";
  setup.argv = {"sh", "-c", std::string(command())};
  setup.env = current_environment();
  setup.stdin_fd = pipe.read.get();
  setup.stdout_fd = null_fd.get();
  setup.stderr_fd = null_fd.get();
  const ChildStarted started = null_fd.valid() ? start_child(setup) : ChildStarted{};
  if (started.pid < 0) return false;
  pipe.read.reset();  // the command's end: its end of input is the job's end
  const int fd = pipe.write.get();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  fd_ = std::move(pipe.write);
  child_ = started.pid;
  return true;
}

long long HostPrinter::offer(std::string_view bytes) {
  if (!fd_.valid()) return -1;
  const HeldSigpipe held;
  // One write, not write_fully: the sink never waits, the caller offers the rest.
  for (;;) {
    const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    if (errno != EINTR) return -1;
  }
}

PrintJobEnd HostPrinter::finish() {
  // A file whose close fails may not hold the whole job. An interrupted close freed
  // the descriptor all the same; its job is taken as done.
  const int close_error = fd_.close();
  const bool closed = close_error == 0 || close_error == EINTR;
  if (child_ <= 0) return closed ? PrintJobEnd::done : PrintJobEnd::failed;
  int status = 0;
  pid_t ended;
  do {
    ended = ::waitpid(child_, &status, WNOHANG);
  } while (ended < 0 && errno == EINTR);
  if (ended == 0) return PrintJobEnd::running;
  child_ = -1;
  const bool taken = ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return taken ? PrintJobEnd::done : PrintJobEnd::failed;
}

void HostPrinter::abandon() {
  fd_.reset();
  if (child_ > 0) left_running_.push_back(child_);
  child_ = -1;
  reap_left_running();
}

void HostPrinter::wait(int ms) {
  if (ms <= 0) return;
  if (fd_.valid()) {
    pollfd p{fd_.get(), POLLOUT, 0};
    if (::poll(&p, 1, ms) >= 0 || errno != EINTR) return;
  }
  const timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  ::nanosleep(&pause, nullptr);
}

void HostPrinter::reap_left_running() {
  std::erase_if(left_running_, [](pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) != 0;
  });
}

std::uint8_t HostPrinter::status() {
  settle_default();
  reap_left_running();
  if (fd_.valid() || child_ > 0) return status_ready;
  if (setting_.empty()) return status_not_ready;
  const bool ready = is_pipe() ? command_runnable(command()) : file_writable(setting_);
  return ready ? status_ready : status_not_ready;
}

}  // namespace corvina::platform
