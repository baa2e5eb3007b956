// The built program in tmux, ended by a signal in the middle of a copy: the file it
// was writing goes with it, nothing is left under the real name or a temporary one,
// and the terminal is as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/browser_tmux.h"

namespace corvina::test {
namespace {

// Large enough that the copy is still running when the signal comes.
constexpr std::size_t big_size = 768u << 20;

bool has_temporary(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".corvina-", 0) == 0) return true;
  }
  return false;
}

TEST_F(BrowserInTmux, ASignalInTheMiddleOfACopyLeavesNoFileBehind) {
  {
    const int fd = ::open((work_ / "big.dat").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(1u << 20, 'b');
    for (std::size_t done = 0; done < big_size; done += block.size()) {
      ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    }
    ::close(fd);
  }
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig == SIGTERM ? "TERM" : "HUP");
    session_ = std::make_unique<TmuxSession>("corvina-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(sig));
    fs::remove(root_ / "status");
    TmuxSession& t = *session_;
    ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
    // The parent, drives A, C, D and E, SUB, ALPHA.TXT, BETA.TXT, then BIG.DAT,
    // marked (Shift+F11 stands for Ctrl+M) so that it alone is copied.
    for (int i = 0; i < 8; ++i) t.send("Down");
    t.send("S-F11");
    ASSERT_TRUE(t.wait_for("1 Marked  805,306,368")) << t.screen();
    const std::string pane = t.format("#{pane_pid}");
    const pid_t program = std::atoi(run_output("pgrep -P " + pane + " -x corvina").c_str());
    ASSERT_GT(program, 0);

    t.send("C-c");
    ASSERT_TRUE(t.wait_for("Enter target")) << t.screen();
    ASSERT_TRUE(t.type("D:")) << t.screen();
    t.send("Enter");
    ASSERT_TRUE(eventually([&] { return has_temporary(root_ / "d"); }, 10s, 1ms)) << t.screen();
    ASSERT_FALSE(fs::exists(root_ / "d" / "big.dat")) << "the copy is still running";
    ::kill(program, sig);

    ASSERT_TRUE(eventually([&] { return fs::exists(root_ / "status"); }, 10s)) << t.screen();
    EXPECT_FALSE(fs::exists(root_ / "d" / "big.dat")) << "no file under the real name";
    EXPECT_FALSE(has_temporary(root_ / "d")) << "no temporary file";
    EXPECT_EQ(read_file(root_ / "stty.after"), read_file(root_ / "stty.before")) << "the terminal as it was";
  }
}

}  // namespace
}  // namespace corvina::test
