#pragma once
// A tmux server of its own (its own socket) with one 80x25 window, for the tests
// that run the built program as a person would: keys by tmux name, text typed one
// key at a time or pasted, the screen read back.
#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/run_output.h"

namespace corvina::test {

class TmuxSession {
 public:
  explicit TmuxSession(std::string socket) : socket_(std::move(socket)) {}
  ~TmuxSession() { run_output(tmux("kill-server") + " 2>/dev/null"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string tmux(const std::string& arguments) const {
    return "TERM=xterm-256color tmux -L " + socket_ + " -f /dev/null " + arguments;
  }
  void start(const std::filesystem::path& cwd, const std::string& command) const {
    run_output(tmux("new-session -d -s main -x 80 -y 25 -c " + quoted(cwd.string()) + " " + quoted(command)));
  }
  // Keys by tmux name (Down, C-g, F1, Escape).
  void send(const std::string& keys) const { run_output(tmux("send-keys -t main " + keys)); }
  // Text typed one key at a time, each waited for on the screen: a typed line drops
  // keys that arrive while it is still busy with the one before.
  bool type(const std::string& text) const {
    std::string shown;
    for (const char c : text) {
      run_output(tmux("send-keys -t main -l " + quoted(std::string(1, c))));
      shown += c;
      if (!wait_for(shown, std::chrono::seconds(5))) return false;
    }
    return true;
  }
  // Text pasted as the terminal pastes it: bracketed, when the program asked for it.
  void paste(const std::string& text) const {
    run_output(tmux("set-buffer -b corvina -- " + quoted(text)));
    run_output(tmux("paste-buffer -p -b corvina -t main"));
  }
  std::string screen() const { return run_output(tmux("capture-pane -p -t main")); }
  std::string format(const std::string& format_text) const {
    std::string out = run_output(tmux("display-message -p -t main " + quoted(format_text)));
    while (!out.empty() && (out.back() == '\n')) out.pop_back();
    return out;
  }
  // Waits until the screen shows `text`; false when it did not within the deadline.
  bool wait_for(const std::string& text,
                std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
    return eventually([&] { return screen().find(text) != std::string::npos; }, deadline,
                      std::chrono::milliseconds(50));
  }

 private:
  std::string socket_;
};

}  // namespace corvina::test
