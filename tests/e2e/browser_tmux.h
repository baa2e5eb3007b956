#pragma once
// The built program in a tmux window of its own at 80x25, over drives made of
// temporary folders: the session, and the fixture that starts the program in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/sim/temp_folder.h"
#include "tests/support/file_text.h"
#include "tests/support/run_output.h"
#include "tests/support/tmux_session.h"

namespace corvina::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The screen row that holds `text`, or an empty string.
inline std::string line_with(const std::string& screen, const std::string& text) {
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
                            quoted(printer_.empty() ? (root_ / "printer.txt").string() : printer_);
    const std::string state = quoted(root_.string());
    return "stty -g > " + state + "/stty.before; " + env + " " + quoted(CORVINA_BINARY) +
           "; echo $? > " + state + "/status.new; stty -g > " + state + "/stty.after; mv " + state +
           "/status.new " + state + "/status; sleep 60";
  }

  // Starts the program in the work folder and sorts the listing by name: the parent,
  // the drives A, C, D and E, SUB, then the files.
  void start_sorted_by_name() {
    TmuxSession& t = *session_;
    t.start(work_, command());
    ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
    t.send("F9");
    ASSERT_TRUE(t.wait_for("Sort Order  Alpha")) << t.screen();
  }

  platform::sim::TempFolder folder_{"corvina-e2e"};
  fs::path root_ = folder_.path();
  fs::path work_;
  std::string printer_;  // CORVINA_PRINTER; empty: the file printer.txt in root_
  std::unique_ptr<TmuxSession> session_;
};

}  // namespace corvina::test
