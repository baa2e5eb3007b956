// The built program in tmux at 80x25, used on files as a person would: three files
// marked (one with a long host name) and copied to another drive, moved back from
// there into a subdirectory, one of them deleted. The screen shows each step; the
// host files are checked after each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "tests/support/file_text.h"
#include "tests/support/run_output.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using corvina::test::eventually;
using corvina::test::line_with;
using corvina::test::quoted;
using corvina::test::read_file;
using corvina::test::TmuxSession;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class FileOpsInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (corvina::test::run_output("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/corvina-e2e-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    work_ = root_ / "c" / "work";
    fs::create_directories(work_ / "sub");
    fs::create_directories(root_ / "d");
    fs::create_directories(root_ / "home");
    std::ofstream(work_ / "alpha.txt") << "alpha";
    std::ofstream(work_ / "gamma.doc") << "gamma gamma";
    std::ofstream(work_ / "Quarterly Report.txt") << "long name";
    fs::permissions(work_ / "gamma.doc", fs::perms(0755));
    session_ = std::make_unique<TmuxSession>("corvina-e2e-files-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    session_.reset();
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  std::string command() const {
    const std::string drives = "C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string();
    return "env HOME=" + quoted((root_ / "home").string()) + " CORVINA_DRIVES=" + quoted(drives) + " " +
           quoted(CORVINA_BINARY) + "; echo $? > " + quoted((root_ / "status").string()) + "; sleep 60";
  }

  fs::path root_;
  fs::path work_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(FileOpsInTmux, MarkCopyToAnotherDriveMoveBackIntoAFolderAndDelete) {
  TmuxSession& t = *session_;
  t.start(work_.string(), command());
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  t.send("F9");
  ASSERT_TRUE(t.wait_for("Sort Order  Alpha")) << t.screen();
  const std::string listing = t.screen();
  const std::string long_row = line_with(listing, "QUAR~");
  ASSERT_FALSE(long_row.empty()) << listing;

  // The parent, drives A, C and D, SUB, then the three files: mark them all.
  for (int i = 0; i < 5; ++i) t.send("Down");
  for (int i = 0; i < 3; ++i) {
    t.send("S-F11");  // stands for Ctrl+M, which a terminal sends as Enter
    ASSERT_TRUE(t.wait_for(std::to_string(i + 1) + " Marked")) << t.screen();
  }

  // Copy them to D:.
  t.send("C-c");
  ASSERT_TRUE(t.wait_for("Enter target {[drive:][\\path][\\.ext]}")) << t.screen();
  ASSERT_TRUE(t.type("D:")) << t.screen();
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("0 Marked  0 ")) << t.screen();
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  EXPECT_EQ(names_in(root_ / "d"), (std::vector<std::string>{"Quarterly Report.txt", "alpha.txt", "gamma.doc"}));
  EXPECT_EQ(read_file(root_ / "d" / "Quarterly Report.txt"), "long name");
  EXPECT_EQ(fs::status(root_ / "d" / "gamma.doc").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(names_in(work_).size(), 4u) << "the copies left the sources";

  // Over to D:, mark every file and move them into C:\WORK\SUB.
  t.send("C-PageUp");
  for (int i = 0; i < 3; ++i) t.send("Down");
  t.send("C-g");
  ASSERT_TRUE(t.wait_for("D:\\*.*")) << t.screen();
  ASSERT_TRUE(t.wait_for("ALPHA    TXT")) << t.screen();
  t.send("M-m");
  ASSERT_TRUE(t.wait_for("3 Marked")) << t.screen();
  t.send("C-o");
  ASSERT_TRUE(t.wait_for("Enter target")) << t.screen();
  ASSERT_TRUE(t.type("C:\\WORK\\SUB")) << t.screen();
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("0 Files")) << t.screen();
  EXPECT_TRUE(eventually([&] { return line_with(t.screen(), "ALPHA    TXT").empty(); })) << t.screen();
  EXPECT_TRUE(fs::is_empty(root_ / "d"));
  EXPECT_EQ(names_in(work_ / "sub"), (std::vector<std::string>{"Quarterly Report.txt", "alpha.txt", "gamma.doc"}));

  // Back on C: (its directory is still \WORK), into SUB, and delete GAMMA.DOC.
  t.send("Down");
  t.send("C-g");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  for (int i = 0; i < 4; ++i) t.send("Down");
  t.send("C-g");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\SUB\\*.*")) << t.screen();
  ASSERT_TRUE(t.wait_for("GAMMA    DOC")) << t.screen();
  t.send("F9");
  for (int i = 0; i < 5; ++i) t.send("Down");  // the parent, A, C, D, ALPHA, then GAMMA
  t.send("C-d");
  ASSERT_TRUE(t.wait_for("Press Return to delete - Esc to abort")) << t.screen();
  EXPECT_NE(line_with(t.screen(), "GAMMA    DOC").find("√"), std::string::npos) << t.screen();
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\SUB\\*.*")) << t.screen();
  EXPECT_TRUE(eventually([&] { return line_with(t.screen(), "GAMMA    DOC").empty(); })) << t.screen();
  EXPECT_EQ(names_in(work_ / "sub"), (std::vector<std::string>{"Quarterly Report.txt", "alpha.txt"}));
  EXPECT_EQ(read_file(work_ / "sub" / "Quarterly Report.txt"), "long name");
  EXPECT_EQ(read_file(work_ / "gamma.doc"), "gamma gamma");

  t.send("Escape");
  ASSERT_TRUE(t.wait_for("Confirm Exit")) << t.screen();
  t.send("y");
  EXPECT_TRUE(eventually([&] { return fs::exists(root_ / "status"); })) << t.screen();
  EXPECT_EQ(read_file(root_ / "status"), "0\n");
}

}  // namespace
