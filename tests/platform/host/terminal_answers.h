#pragma once
// The answers a terminal gives to the queries the program writes: the kitty keyboard
// protocol query (answered only by a terminal that speaks the protocol), the mode
// request for left and right margins (answered as xterm does, by a terminal that
// has them) and the device attributes request (answered by every terminal). Fed with the program's
// output as it arrives, in pieces of any size: a query split across two reads is
// still answered once.
//
// Used by the pseudo-terminal helpers of the terminal tests and the benchmarks.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvina::platform::pty_test {

class TerminalAnswers {
 public:
  explicit TerminalAnswers(bool kitty, bool margins = false) : kitty_(kitty), margins_(margins) {}

  // What to type back for the queries that end in `output`.
  std::string answer(std::string_view output) {
    std::string window = carry_;
    window.append(output);
    std::string reply;
    for (const Query& q : queries) {
      // A query lying wholly in the carried bytes was answered with the last piece.
      for (std::size_t at = window.find(q.request); at != std::string::npos; at = window.find(q.request, at + 1)) {
        if (at + q.request.size() > carry_.size() && offered(q.by)) reply += q.reply;
      }
    }
    carry_ = window.substr(window.size() > keep ? window.size() - keep : 0);
    return reply;
  }

 private:
  enum class AnsweredBy { every_terminal, kitty, margins };
  struct Query {
    std::string_view request;
    std::string_view reply;
    AnsweredBy by;
  };
  static constexpr Query queries[] = {
      {"\x1b[?u", "\x1b[?0u", AnsweredBy::kitty},
      {"\x1b[?69$p", "\x1b[?69;2$y", AnsweredBy::margins},
      {"\x1b[c", "\x1b[?62;22c", AnsweredBy::every_terminal},
  };
  // One byte less than the longest request: enough to see one split across pieces.
  static constexpr std::size_t keep = 6;

  bool offered(AnsweredBy by) const {
    return by == AnsweredBy::every_terminal || (by == AnsweredBy::kitty && kitty_) ||
           (by == AnsweredBy::margins && margins_);
  }

  bool kitty_;
  bool margins_;
  std::string carry_;
};

}  // namespace corvina::platform::pty_test
