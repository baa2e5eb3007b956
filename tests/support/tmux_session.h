#pragma once
// A tmux server of its own with one 80x25 window, for the tests that run the built
// program as a person would: keys by tmux name, text typed one key at a time or
// pasted, the screen read back. Its socket lies in a temporary folder of its own,
// removed with the session (tmux leaves its sockets behind when the server is
// killed), and its windows run /bin/sh whatever shell the account has.
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/sim/temp_folder.h"
#include "tests/support/run_output.h"

namespace corvina::test {

class TmuxSession {
 public:
  explicit TmuxSession(const std::string& socket) : socket_((folder_.path() / socket).string()) {}
  ~TmuxSession() { run_output(tmux("kill-server") + " 2>/dev/null"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string tmux(const std::string& arguments) const {
    return "TERM=xterm-256color SHELL=/bin/sh tmux -S " + quoted(socket_) + " -f /dev/null " + arguments;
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
  // Text typed over a masked field one key at a time, each waited for by the cursor
  // moving on; the field then shows `field` (the cursor stays on the last cell).
  bool type_over(const std::string& text, const std::string& field) const {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      const std::string before = format("#{cursor_x}");
      run_output(tmux("send-keys -t main -l " + quoted(text.substr(i, 1))));
      if (!eventually([&] { return format("#{cursor_x}") != before; }, std::chrono::seconds(5),
                      std::chrono::milliseconds(20))) {
        return false;
      }
    }
    if (!text.empty()) run_output(tmux("send-keys -t main -l " + quoted(text.substr(text.size() - 1))));
    return wait_for(field, std::chrono::seconds(5));
  }
  // Text pasted as the terminal pastes it: bracketed, when the program asked for it.
  void paste(const std::string& text) const {
    run_output(tmux("set-buffer -b corvina -- " + quoted(text)));
    run_output(tmux("paste-buffer -p -b corvina -t main"));
  }
  std::string screen() const { return run_output(tmux("capture-pane -p -t main")); }
  // Waits until the program called `name` in the window has nothing left to do but
  // wait for a key: it is blocked in poll(2) without a time limit (what it read has
  // all been handled). False when that did not come within the deadline.
  bool waits_for_key(const std::string& name, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
    return eventually(
        [&] {
          std::string pid = format("#{pane_pid}");
          if (run_output("cat /proc/" + pid + "/comm 2>/dev/null") != name + "\n") {
            pid = run_output("pgrep -P " + pid + " -x " + quoted(name) + " | head -n 1");
            while (!pid.empty() && pid.back() == '\n') pid.pop_back();
          }
          if (pid.empty()) return false;
          // poll(fds, nfds, -1): syscall 7, the time limit -1 in its third argument.
          std::istringstream call(run_output("cat /proc/" + pid + "/syscall 2>/dev/null"));
          std::string number, fds, nfds, limit;
          call >> number >> fds >> nfds >> limit;
          return number == "7" && limit == "0xffffffff";
        },
        deadline, std::chrono::milliseconds(20));
  }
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
  platform::sim::TempFolder folder_{"corvina-tmux"};
  std::string socket_;
};

}  // namespace corvina::test
