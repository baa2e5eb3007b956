#pragma once
// A tmux server of the end-to-end tests: an 80x25 window that runs the built
// program, keys sent by tmux name, text typed as a person types it, and the screen
// read back.
#include <chrono>
#include <sstream>
#include <string>
#include <utility>

#include "tests/support/run_output.h"

namespace corvina::test {

// A tmux server of its own (its own socket), with one 80x25 window.
class TmuxSession {
 public:
  explicit TmuxSession(std::string socket) : socket_(std::move(socket)) {}
  ~TmuxSession() { run_output(tmux("kill-server") + " 2>/dev/null"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string tmux(const std::string& arguments) const {
    return "TERM=xterm-256color tmux -L " + socket_ + " -f /dev/null " + arguments;
  }
  void start(const std::string& cwd, const std::string& command) const {
    run_output(tmux("new-session -d -s main -x 80 -y 25 -c " + quoted(cwd) + " " +
                    quoted(command)));
  }
  // Keys by tmux name (Down, C-g, F1, Escape).
  void send(const std::string& keys) const { run_output(tmux("send-keys -t main " + keys)); }
  // Text typed one key at a time, each waited for on the screen: the field editor
  // drops keys that arrive while it is still busy with the one before.
  bool type(const std::string& text) const {
    std::string shown;
    for (const char c : text) {
      run_output(tmux("send-keys -t main -l " + quoted(std::string(1, c))));
      shown += c;
      if (!wait_for(shown, std::chrono::seconds(5))) return false;
    }
    return true;
  }
  std::string screen() const { return run_output(tmux("capture-pane -p -t main")); }
  std::string format(const std::string& format_text) const {
    std::string out = run_output(tmux("display-message -p -t main " + quoted(format_text)));
    while (!out.empty() && (out.back() == '\n')) out.pop_back();
    return out;
  }
  // Waits until the screen shows `text`; false when it did not within the deadline.
  bool wait_for(const std::string& text, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
    return eventually([&] { return screen().find(text) != std::string::npos; }, deadline, std::chrono::milliseconds(50));
  }

 private:
  std::string socket_;
};

// The screen row that holds `text`, or an empty string.
inline std::string line_with(const std::string& screen, const std::string& text) {
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) != std::string::npos) return line;
  }
  return {};
}

}  // namespace corvina::test
