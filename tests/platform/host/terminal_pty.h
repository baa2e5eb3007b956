#pragma once
// Runs a piece of the program in a child process on a pseudo-terminal while the
// parent plays the terminal: it reads everything the child writes, answers the
// keyboard protocol query and the device attributes request as the terminal it plays
// would, types bytes, and changes the window size. The child and the parent talk
// over two pipes: the parent sends one-character commands, the child reports lines.
//
// Used by the terminal tests and by the front end benchmark.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/platform/host/terminal_answers.h"

namespace corvina::platform::pty_test {

struct PtyOptions {
  int columns = 80;
  int rows = 25;
  std::string term = "xterm-256color";
  bool kitty = false;      // answer the kitty keyboard query as a kitty terminal does
  bool no_color = false;   // NO_COLOR=1 in the child's environment
  // Answer the mode request for left and right margins (DECLRMM, mode 69) as xterm
  // does: known, and reset.
  bool left_right_margins = true;
};

// The child's side: commands come in, reports go out.
class ChildChannel {
 public:
  ChildChannel(int commands, int reports) : commands_(commands), reports_(reports) {}
  // The next command, or 0 when the parent has gone.
  char next_command() const {
    char c = 0;
    return ::read(commands_, &c, 1) == 1 ? c : 0;
  }
  void report(std::string_view line) const {
    std::string text(line);
    text += '\n';
    [[maybe_unused]] const ssize_t n = ::write(reports_, text.data(), text.size());
  }

 private:
  int commands_;
  int reports_;
};

class PtyTerminal {
 public:
  // What the child wrote to the terminal up to one of its reports.
  struct Report {
    std::string line;
    std::string output;
  };

  PtyTerminal(const PtyOptions& options, const std::function<void(const ChildChannel&)>& body)
      : options_(options), answers_(options.kitty, options.left_right_margins) {
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe");
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(options.rows);
    ws.ws_col = static_cast<unsigned short>(options.columns);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::setenv("TERM", options.term.c_str(), 1);
      if (options.no_color) {
        ::setenv("NO_COLOR", "1", 1);
      } else {
        ::unsetenv("NO_COLOR");
      }
      body(ChildChannel(to_child[0], from_child[1]));
      ::_exit(0);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    commands_ = to_child[1];
    reports_ = from_child[0];
  }

  ~PtyTerminal() {
    if (pid_ > 0) {
      ::close(commands_);  // the child sees the end of its commands and ends
      int status = 0;
      if (!reap(std::chrono::seconds(2), status)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    ::close(reports_);
    ::close(master_);
  }
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  void command(char c) {
    if (::write(commands_, &c, 1) != 1) throw std::runtime_error("the child has gone");
  }
  void type(std::string_view bytes) { write_master(bytes); }
  void resize(int columns, int rows) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &ws);  // the child gets SIGWINCH
  }

  // Waits for the child's next report (an empty line when it ended first) and gives
  // it with the output written before it.
  Report next_report(int timeout_ms = 5000) {
    Report r;
    for (;;) {
      const std::size_t newline = pending_reports_.find('\n');
      if (newline != std::string::npos) {
        r.line = pending_reports_.substr(0, newline);
        pending_reports_.erase(0, newline + 1);
        drain(20);  // what the child wrote before reporting is all there by now
        r.output = std::move(output_);
        output_.clear();
        return r;
      }
      pollfd p[2] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
      if (::poll(p, 2, timeout_ms) <= 0) throw std::runtime_error("the child did not report in time");
      if (p[0].revents & POLLIN) read_master();
      if (p[1].revents & (POLLIN | POLLHUP)) {
        char buffer[256];
        const ssize_t n = ::read(reports_, buffer, sizeof buffer);
        if (n <= 0) {
          drain(20);
          r.output = std::move(output_);
          output_.clear();
          return r;
        }
        pending_reports_.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }

  // Waits for the child to end; its exit status, or 128 + the signal that ended it.
  // Everything it wrote since the last report is in `rest`.
  int wait_exit(std::string& rest) {
    int status = 0;
    if (!reap(std::chrono::seconds(10), status)) throw std::runtime_error("the child did not end");
    drain(20);
    rest = std::move(output_);
    output_.clear();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  pid_t pid() const { return pid_; }

  // Everything the child writes until it has been quiet for `quiet_ms` (at most
  // `limit_ms` in all): what a key made it draw.
  std::string output_until_quiet(int quiet_ms = 150, int limit_ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, quiet_ms) <= 0 || !(p.revents & POLLIN)) break;
      read_master();
      if (std::chrono::steady_clock::now() >= deadline) break;
    }
    std::string out = std::move(output_);
    output_.clear();
    return out;
  }

 private:
  void write_master(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Reads what the child wrote, answering the queries among it.
  void read_master() {
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    const std::string_view piece(buffer, static_cast<std::size_t>(n));
    output_.append(piece);
    write_master(answers_.answer(piece));
  }
  // Reads what the child writes until it ends or `limit` has passed; true when it
  // ended, with its wait status. A deadline in time, not a count of polls: once the
  // child has closed its side of the terminal, a poll returns at once with the
  // hang-up and no longer waits.
  bool reap(std::chrono::seconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exited_ && std::chrono::steady_clock::now() < deadline) {
      drain(10);
      exited_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
      if (!exited_) ::usleep(2000);
    }
    return exited_;
  }
  void drain(int ms) {
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
      const std::size_t before = output_.size();
      read_master();
      if (output_.size() == before) break;
    }
  }

  PtyOptions options_;
  pid_t pid_ = -1;
  int master_ = -1;
  int commands_ = -1;
  int reports_ = -1;
  bool exited_ = false;
  TerminalAnswers answers_;
  std::string output_;  // since the last report
  std::string pending_reports_;
};

}  // namespace corvina::platform::pty_test
