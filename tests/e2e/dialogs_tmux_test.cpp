// The built program in tmux at 80x25, read from the terminal: the screen after each
// answer of the dialogs a run opens between its files, printers that fail or take
// nothing, and what a pause shows while it lasts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/browser_tmux.h"

namespace corvina::test {
namespace {

// The screen with the marks and the status panel's marked line left out: what a run
// over marked files may change and nothing else.
std::string without_marks(const std::string& screen) {
  std::istringstream lines(screen);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" Marked ") != std::string::npos) line = "(marked line)";
    for (std::size_t at; (at = line.find("\u221a")) != std::string::npos;) line.replace(at, 3, " ");
    out += line + "\n";
  }
  return out;
}

// Runs `sh -c command` in the background, its output nowhere; gives its process id.
std::string start_in_background(const std::string& command) {
  std::string pid = run_output("sh -c " + quoted(command) + " > /dev/null 2>&1 & echo $!");
  while (!pid.empty() && pid.back() == '\n') pid.pop_back();
  return pid;
}

class DialogsInTmux : public BrowserInTmux {
 protected:
  void TearDown() override {
    for (const std::string& pid : background_) run_output("kill -KILL " + pid + " 2>/dev/null");
    BrowserInTmux::TearDown();
  }
  // The bar on ALPHA.TXT (the parent, A, C, D, E, SUB, then ALPHA).
  void bar_on_alpha() {
    TmuxSession& t = *session_;
    for (int i = 0; i < 6; ++i) t.send("Down");
    ASSERT_TRUE(t.waits_for_key("corvina")) << t.screen();
  }
  // The browser's screen back, with nothing of the dialog left on it.
  bool browser_back(const std::string& listing, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    TmuxSession& t = *session_;
    return eventually([&] { return without_marks(t.screen()) == without_marks(listing); }, deadline,
                      std::chrono::milliseconds(20));
  }
  std::vector<std::string> background_;
};

// A file removed from outside while it is listed cannot be viewed: after each answer
// the terminal shows the browser exactly as before, the dialog gone without a trace.
TEST_F(DialogsInTmux, TheScreenAfterEachAnswerAtAFileThatCannotBeViewed) {
  TmuxSession& t = *session_;
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
  ASSERT_NO_FATAL_FAILURE(bar_on_alpha());
  const std::string on_alpha = t.screen();
  fs::rename(work_ / "alpha.txt", work_ / "elsewhere");

  for (const char* answer : {"a", "c", "r"}) {
    SCOPED_TRACE(answer);
    t.send("C-v");
    ASSERT_TRUE(t.wait_for("(R)etry  (A)bort  (C)ontinue")) << t.screen();
    EXPECT_NE(t.screen().find("File not found"), std::string::npos) << t.screen();
    if (std::string(answer) == "r") {
      fs::rename(work_ / "elsewhere", work_ / "alpha.txt");  // back for the retry
      t.send(answer);
      ASSERT_TRUE(t.wait_for("\"   ALPHA.TXT\"")) << t.screen();
      t.send("Escape");
    } else {
      t.send(answer);
    }
    EXPECT_TRUE(browser_back(on_alpha)) << "after " << answer << ":\n" << t.screen() << "\nwas:\n" << on_alpha;
  }
}

// The editors' dialog for a file that went away meanwhile (Ctrl+T, Ctrl+A): after
// Abort and after Continue the terminal shows the browser as before.
TEST_F(DialogsInTmux, TheScreenAfterEachAnswerAtAFileAnEditorCannotChange) {
  TmuxSession& t = *session_;
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
  ASSERT_NO_FATAL_FAILURE(bar_on_alpha());
  // Marked, ALPHA is the file each command takes, wherever a run leaves the bar; a
  // file that is not done keeps its mark.
  t.send("S-F11");
  ASSERT_TRUE(t.wait_for("1 Marked")) << t.screen();
  const std::string on_alpha = t.screen();
  struct Case {
    const char* what;
    std::vector<std::string> keys;
  };
  const Case cases[] = {{"date and time", {"C-t", "Enter", "Enter"}}, {"attributes", {"C-a", "Enter"}}};
  for (const Case& c : cases) {
    for (const char* answer : {"a", "c"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + answer);
      fs::rename(work_ / "alpha.txt", work_ / "elsewhere");
      // Each key once the one before has shown (a field drops keys typed ahead of it).
      for (const std::string& key : c.keys) {
        const std::string before = t.screen() + t.format("#{cursor_x},#{cursor_y}");
        t.send(key);
        ASSERT_TRUE(eventually([&] { return t.screen() + t.format("#{cursor_x},#{cursor_y}") != before; }))
            << key << "\n" << t.screen();
      }
      ASSERT_TRUE(t.wait_for("(R)etry  (A)bort  (C)ontinue")) << t.screen();
      t.send(answer);
      EXPECT_TRUE(browser_back(on_alpha)) << t.screen() << "\nwas:\n" << on_alpha;
      fs::rename(work_ / "elsewhere", work_ / "alpha.txt");
      EXPECT_TRUE(t.wait_for("1 Marked")) << t.screen();
    }
  }
}

// `|false`: the job was not taken, so the printer is not ready; Abort leaves the
// file marked and the screen as it was.
TEST_F(DialogsInTmux, APrintCommandThatFailsIsNotReadyAndTheFileStaysMarked) {
  printer_ = "|false";
  TmuxSession& t = *session_;
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
  ASSERT_NO_FATAL_FAILURE(bar_on_alpha());
  const std::string on_alpha = t.screen();
  t.send("C-p");
  ASSERT_TRUE(t.wait_for("Printer not ready")) << t.screen();
  EXPECT_NE(t.screen().find("(R)etry  (A)bort  (C)ontinue"), std::string::npos) << t.screen();
  t.send("a");
  ASSERT_TRUE(browser_back(on_alpha)) << t.screen();
  EXPECT_NE(line_with(t.screen(), "ALPHA    TXT").find("\u221a"), std::string::npos) << t.screen();
  EXPECT_TRUE(t.wait_for("1 Marked  10 ")) << t.screen();
}

// Printers that take nothing: a command that never reads (`|sleep 30`) and a FIFO
// whose reader never reads. "Printing" stays on the path line and Esc brings the
// browser back within a second, the command left running.
TEST_F(DialogsInTmux, EscStopsAJobThePrinterTakesNothingOf) {
  std::ofstream(work_ / "big.txt") << std::string(405000, 'x') + "\n";
  const fs::path fifo = root_ / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path noted = root_ / "sleep.pid";
  struct Sink {
    std::string setting;
    bool fifo;
  };
  const Sink sinks[] = {{"|echo $$ > " + quoted(noted.string()) + "; exec sleep 30", false}, {fifo.string(), true}};
  for (const Sink& sink : sinks) {
    SCOPED_TRACE(sink.setting);
    if (sink.fifo) background_.push_back(start_in_background("exec sleep 30 < " + quoted(fifo.string())));
    printer_ = sink.setting;
    session_ = std::make_unique<TmuxSession>("corvina-e2e-" + std::to_string(::getpid()) + (sink.fifo ? "f" : "p"));
    TmuxSession& t = *session_;
    ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
    for (int i = 0; i < 8; ++i) t.send("Down");  // SUB, ALPHA, BETA, then BIG
    ASSERT_TRUE(t.waits_for_key("corvina")) << t.screen();
    const std::string on_big = t.screen();
    t.send("C-p");
    ASSERT_TRUE(t.wait_for("Printing:      BIG.TXT   Esc to abort")) << t.screen();
    t.send("Escape");
    EXPECT_TRUE(browser_back(on_big, std::chrono::seconds(1))) << t.screen();
    EXPECT_TRUE(browser_back(on_big)) << t.screen();
    if (!sink.fifo) {
      ASSERT_TRUE(eventually([&] { return !read_file(noted).empty(); })) << "the command started";
      std::string pid = read_file(noted);
      while (!pid.empty() && pid.back() == '\n') pid.pop_back();
      background_.push_back(pid);
      EXPECT_EQ(run_output("kill -0 " + pid + " && echo alive"), "alive\n") << "the command runs on";
    }
  }
}

// The pause after a skipped file shows "Skipping:" with that file's name on the
// terminal for its second: with Skip all over two files, each pause shows its own.
TEST_F(DialogsInTmux, APauseShowsTheScreenItPausesOn) {
  std::ofstream(root_ / "d" / "alpha.txt") << "there";
  std::ofstream(root_ / "d" / "beta.txt") << "there";
  TmuxSession& t = *session_;
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
  for (int i = 0; i < 6; ++i) t.send("Down");
  t.send("S-F11");
  ASSERT_TRUE(t.wait_for("1 Marked")) << t.screen();
  t.send("S-F11");
  ASSERT_TRUE(t.wait_for("2 Marked")) << t.screen();
  t.send("C-c");
  ASSERT_TRUE(t.wait_for("Enter target {[drive:][\\path][\\.ext]}")) << t.screen();
  ASSERT_TRUE(t.type("D:")) << t.screen();
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("Target file exists - Select:")) << t.screen();
  t.send("a");
  // Every screen the terminal shows until the run is over, with when it was read.
  using Clock = std::chrono::steady_clock;
  struct Sample {
    Clock::duration at;
    std::string screen;
  };
  std::vector<Sample> samples;
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(10)) {
    const std::string screen = t.screen();
    samples.push_back({Clock::now() - start, screen});
    if (screen.find("C:\\WORK\\*.*") != std::string::npos) break;  // the run is over
  }
  const auto seen = [&](const std::string& text) {
    std::vector<Clock::duration> at;
    for (const Sample& s : samples) {
      if (s.screen.find(text) != std::string::npos && s.screen.find("Target file exists") == std::string::npos) {
        at.push_back(s.at);
      }
    }
    return at;
  };
  const auto alpha = seen("Skipping:    ALPHA.TXT");
  const auto beta = seen("Skipping:     BETA.TXT");
  ASSERT_FALSE(alpha.empty()) << "ALPHA's pause never showed";
  ASSERT_FALSE(beta.empty()) << "BETA's pause never showed";
  // Each is on the terminal for most of its second, not only as the next screen
  // replaces it.
  EXPECT_GE(alpha.back() - alpha.front(), std::chrono::milliseconds(500));
  EXPECT_GE(beta.back() - beta.front(), std::chrono::milliseconds(500));
  EXPECT_EQ(read_file(root_ / "d" / "alpha.txt"), "there");
}

}  // namespace
}  // namespace corvina::test
