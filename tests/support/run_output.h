#pragma once
// Helpers of the tests that drive outside programs (tmux, the built program): a
// shell command's output, a word quoted for the shell, and waiting for what the
// program does.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace corvina::test {

// Runs a shell command; gives its standard output (nothing when it cannot start).
inline std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// `text` as one word for the shell, whatever it holds.
inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Asks `done` every `poll` until it holds or `limit` has passed; gives its last answer.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                       std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(poll);
  }
  return done();
}

}  // namespace corvina::test
