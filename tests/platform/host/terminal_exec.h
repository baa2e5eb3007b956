#pragma once
// Runs a program (the built binary, not a piece of this process) on a pseudo-terminal
// while this process plays the terminal: it reads everything the program writes,
// hands each piece with the moment it was read to a sink (a screen model, a log),
// answers the program's queries as the terminal of terminal_pty.h does, and types
// bytes.
//
// The program is started with posix_spawn, as the benchmarks start `ls`, so that the
// time from the start of a process to what it shows compares with the time of
// another process.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/platform/host/terminal_answers.h"

extern char** environ;

namespace corvina::platform::pty_test {

struct ProgramOptions {
  std::vector<std::string> argv;  // argv[0] is the path of the program
  std::string cwd;                // where it starts
  std::vector<std::pair<std::string, std::string>> env;  // set in its environment
  int columns = 80;
  int rows = 25;
  std::string term = "xterm-256color";
  bool kitty = false;  // answer the kitty keyboard query as a kitty terminal does
  // Answer the mode request for left and right margins as xterm does.
  bool left_right_margins = true;
};

class ProgramTerminal {
 public:
  using Clock = std::chrono::steady_clock;
  // Every piece the program writes, with the moment it was read.
  using Sink = std::function<void(std::string_view, Clock::time_point)>;

  ProgramTerminal(const ProgramOptions& options, Sink sink)
      : sink_(std::move(sink)), answers_(options.kitty, options.left_right_margins) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(options.rows);
    ws.ws_col = static_cast<unsigned short>(options.columns);
    int slave = -1;
    char slave_name[128] = {};
    if (::openpty(&master_, &slave, slave_name, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);

    // The environment: the caller's, with the terminal type and the settings asked
    // for, and without the sizes that would override the terminal's own.
    std::vector<std::pair<std::string, std::string>> set = options.env;
    set.emplace_back("TERM", options.term);
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      const std::string_view name = entry.substr(0, entry.find('='));
      bool replaced = name == "LINES" || name == "COLUMNS";
      for (const auto& [key, value] : set) replaced = replaced || name == key;
      if (!replaced) env_text.emplace_back(entry);
    }
    for (const auto& [key, value] : set) env_text.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = options.argv;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // A session of its own whose controlling terminal is the slave, opened by name
    // after setsid so that it becomes the controlling terminal.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, slave_name, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    started_ = Clock::now();
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(slave);
    if (spawned != 0) {
      ::close(master_);
      pid_ = -1;
      throw std::runtime_error(std::string("posix_spawn ") + options.argv[0] + ": " + std::strerror(spawned));
    }
  }

  ~ProgramTerminal() { hang_up(); }
  ProgramTerminal(const ProgramTerminal&) = delete;
  ProgramTerminal& operator=(const ProgramTerminal&) = delete;

  pid_t pid() const { return pid_; }
  // The moment just before the program was started.
  Clock::time_point started() const { return started_; }

  void type(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads what the program writes, answering its queries, until `done` holds after
  // a piece was given to the sink. False when `limit` passed or the program closed
  // its side of the terminal first.
  bool read_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      if (!read_piece()) return false;
      if (done()) return true;
    }
  }

  // Reads what the program writes until it waits for input with all it wrote read:
  // blocked in poll(2) without a timeout (or ppoll(2) without one), which a program
  // that polls its terminal does only when it has nothing left to do but wait for a
  // key. A key typed earlier, while the program is still busy, may be taken as
  // typed ahead and thrown away by a prompt. False when `limit` passed or the
  // program ended.
  bool read_until_waiting(std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (!read_available()) return false;
      if (waiting_for_input()) {
        // Output that came between the last read and the look at the program.
        if (!read_available()) return false;
        return true;
      }
      // New output, or a short while before the next look: a look each millisecond
      // would let the wait itself add up to a millisecond to every key typed so.
      pollfd p{master_, POLLIN, 0};
      const timespec look_again{0, 50'000};
      ::ppoll(&p, 1, &look_again, nullptr);
    }
    return false;
  }

  // Hangs up the terminal, as closing a terminal window does, and waits for the
  // program to end; after `limit` it is killed. Its resource use, once ended.
  rusage hang_up(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    if (master_ >= 0) {
      ::close(master_);
      master_ = -1;
    }
    if (pid_ > 0) {
      const Clock::time_point deadline = Clock::now() + limit;
      int status = 0;
      while (::wait4(pid_, &status, WNOHANG, &usage_) == 0) {
        if (Clock::now() >= deadline) {
          ::kill(pid_, SIGKILL);
          ::wait4(pid_, &status, 0, &usage_);
          break;
        }
        ::usleep(1000);
      }
      pid_ = -1;
    }
    return usage_;
  }

 private:
  // Reads and hands on whatever output is there without waiting; false when the
  // program has closed the terminal.
  bool read_available() {
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return true;
      if (!read_piece()) return false;
    }
  }
  bool read_piece() {
    char buffer[65536];
    ssize_t n = 0;
    do {
      n = ::read(master_, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    const Clock::time_point at = Clock::now();
    if (n <= 0) return false;  // EIO: the program has closed the terminal
    const std::string_view piece(buffer, static_cast<std::size_t>(n));
    type(answers_.answer(piece));
    sink_(piece, at);
    return true;
  }
  // The blocked system call of the program, from /proc/PID/syscall: its number and
  // arguments, or "running".
  bool waiting_for_input() const {
    std::ifstream file("/proc/" + std::to_string(pid_) + "/syscall");
    long number = -1;
    unsigned long long fds = 0;
    unsigned long long count = 0;
    unsigned long long timeout = 0;
    if (!(file >> number >> std::hex >> fds >> count >> timeout)) return false;
#ifdef SYS_poll
    if (number == SYS_poll) return (timeout & 0xFFFFFFFFull) == 0xFFFFFFFFull;
#endif
    return number == SYS_ppoll && timeout == 0;
  }

  Sink sink_;
  TerminalAnswers answers_;
  int master_ = -1;
  pid_t pid_ = -1;
  Clock::time_point started_{};
  rusage usage_{};
};

}  // namespace corvina::platform::pty_test
