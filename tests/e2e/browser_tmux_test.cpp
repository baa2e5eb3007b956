// The built program in tmux at 80x25, used as a person would: move, mark, sort, into
// a directory and back, help with a page turn, two commands, and quitting. Then the
// screen, the files, the exit status and the terminal are checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/run_output.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using corvina::test::eventually;
using corvina::test::quoted;
using corvina::test::read_file;
using corvina::test::run_output;
using corvina::test::TmuxSession;

// The screen row that holds `text`, or an empty string.
std::string line_with(const std::string& screen, const std::string& text) {
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) != std::string::npos) return line;
  }
  return {};
}

class BrowserInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run_output("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/corvina-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    work_ = root_ / "c" / "work";
    fs::create_directories(work_ / "sub");
    fs::create_directories(root_ / "d");
    fs::create_directories(root_ / "home");
    std::ofstream(work_ / "alpha.txt") << "0123456789";
    std::ofstream(work_ / "beta.txt") << "01234567890123456789";
    std::ofstream(work_ / "gamma.doc") << "012345678901234567890123456789";
    std::ofstream(work_ / "sub" / "inner.txt") << "inner";
    session_ = std::make_unique<TmuxSession>("corvina-e2e-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    session_.reset();
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  // The program under a shell that keeps its exit status and the terminal settings
  // from before and after it, and then stays, so that the pane's state can be read. Drive E holds the build, so that the help file shipped
  // beside the binary lies on a drive.
  std::string command() const {
    const std::string drives = "C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string() +
                               ";E=" + fs::path(CORVINA_BINARY).parent_path().string();
    const std::string env = "env HOME=" + quoted((root_ / "home").string()) +
                            " CORVINA_DRIVES=" + quoted(drives) +
                            " COMSPEC=/bin/sh CORVINA_PRINTER=" +
                            quoted((root_ / "printer.txt").string());
    const std::string state = quoted(root_.string());
    return "stty -g > " + state + "/stty.before; " + env + " " + quoted(CORVINA_BINARY) +
           "; echo $? > " + state + "/status.new; stty -g > " + state + "/stty.after; mv " + state +
           "/status.new " + state + "/status; sleep 60";
  }

  fs::path root_;
  fs::path work_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(BrowserInTmux, AUserBrowsesRunsTwoCommandsAndQuits) {
  TmuxSession& t = *session_;
  t.start(work_, command());
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();

  // Sort by name: the parent, the drives A, C, D and E, SUB, then the three files.
  t.send("F9");
  ASSERT_TRUE(t.wait_for("Sort Order  Alpha")) << t.screen();

  // Down to ALPHA.TXT and mark it; the bar moves on to BETA.TXT.
  for (int i = 0; i < 6; ++i) t.send("Down");
  t.send("S-F11");  // stands for Ctrl+M, which a terminal sends as Enter
  ASSERT_TRUE(t.wait_for("1 Marked  10 ")) << t.screen();
  EXPECT_NE(line_with(t.screen(), "ALPHA    TXT").find("√"), std::string::npos) << t.screen();

  // Up to SUB, into it, and back by its parent row.
  t.send("Up");
  t.send("Up");
  t.send("C-g");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\SUB\\*.*")) << t.screen();
  EXPECT_TRUE(t.wait_for("INNER    TXT")) << t.screen();
  t.send("C-g");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  // A fresh read: the mark is gone, the sort order stays.
  EXPECT_TRUE(t.wait_for("0 Marked  0 ")) << t.screen();
  EXPECT_NE(t.screen().find("Sort Order  Alpha"), std::string::npos) << t.screen();

  // Help, a page turn, and back.
  t.send("F1");
  ASSERT_TRUE(t.wait_for("Esc - Exit")) << t.screen();
  const std::string first_page = t.screen();
  t.send("PageDown");
  const auto turned = std::chrono::steady_clock::now() + 5s;
  while (t.screen() == first_page && std::chrono::steady_clock::now() < turned) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(t.screen(), first_page) << "PgDn did not turn the help page";
  EXPECT_NE(t.screen().find("PgUp"), std::string::npos) << t.screen();
  t.send("Escape");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(t.screen().find("Esc - Exit"), std::string::npos) << t.screen();

  // A command that makes a file: the next browser lists it.
  t.send("C-e");
  ASSERT_TRUE(t.wait_for("Enter DOS Command")) << t.screen();
  ASSERT_TRUE(t.type("echo Made by hand > Created.txt")) << t.screen();
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("Press Any Key to Continue")) << t.screen();
  t.send("Space");
  ASSERT_TRUE(t.wait_for("CREATED  TXT")) << t.screen();
  EXPECT_EQ(read_file(work_ / "Created.txt"), "Made by hand\n");

  // A command that changes the directory: the next browser shows it.
  t.send("C-e");
  ASSERT_TRUE(t.wait_for("Enter DOS Command")) << t.screen();
  ASSERT_TRUE(t.type("cd sub")) << t.screen();
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("Press Any Key to Continue")) << t.screen();
  t.send("Space");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\SUB\\*.*")) << t.screen();

  // Quit.
  t.send("Escape");
  ASSERT_TRUE(t.wait_for("Confirm Exit")) << t.screen();
  t.send("y");
  const auto ended = std::chrono::steady_clock::now() + 10s;
  while (!fs::exists(root_ / "status") && std::chrono::steady_clock::now() < ended) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(fs::exists(root_ / "status")) << "the program did not end\n" << t.screen();

  EXPECT_EQ(read_file(root_ / "status"), "0\n");
  EXPECT_EQ(read_file(root_ / "stty.after"), read_file(root_ / "stty.before"));
  EXPECT_EQ(t.format("#{alternate_on}"), "0");
  EXPECT_EQ(t.format("#{cursor_flag}"), "1");
  EXPECT_EQ(t.format("#{keypad_cursor_flag}"), "0");
  const std::string last = t.screen();
  EXPECT_EQ(last.find("Esc-Exit"), std::string::npos) << last;
  // The browser changed no file of the user's: the fixture is as it was, with the
  // one file the command made.
  EXPECT_EQ(read_file(work_ / "alpha.txt"), "0123456789");
  EXPECT_EQ(read_file(work_ / "sub" / "inner.txt"), "inner");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(work_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Created.txt", "alpha.txt", "beta.txt", "gamma.doc",
                                             "sub"}));
}

}  // namespace
