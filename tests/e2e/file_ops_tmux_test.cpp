// The built program in tmux at 80x25, used on files as a person would: three files
// marked (one with a long host name) and copied to another drive, moved back from
// there into a subdirectory, one of them deleted, and only the .TXT files listed by
// the filespec. The screen shows each step; the host files are checked
// after each.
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

#include "tests/e2e/browser_tmux.h"

namespace corvina::test {
namespace {

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(BrowserInTmux, AUserCopiesToAnotherDriveMovesBackIntoAFolderAndDeletes) {
  std::ofstream(work_ / "Quarterly Report.txt") << "long name";
  fs::permissions(work_ / "gamma.doc", fs::perms(0755));
  TmuxSession& t = *session_;
  // The parent, drives A, C, D and E, SUB, then ALPHA, BETA, GAMMA and the long name.
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
  ASSERT_FALSE(line_with(t.screen(), "QUAR~").empty()) << t.screen();

  // Mark ALPHA.TXT, GAMMA.DOC and the long name (Shift+F11 stands for Ctrl+M, which
  // a terminal sends as Enter).
  for (int i = 0; i < 6; ++i) t.send("Down");
  t.send("S-F11");
  ASSERT_TRUE(t.wait_for("1 Marked")) << t.screen();
  t.send("Down");
  t.send("S-F11");
  ASSERT_TRUE(t.wait_for("2 Marked")) << t.screen();
  t.send("S-F11");
  ASSERT_TRUE(t.wait_for("3 Marked")) << t.screen();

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
  EXPECT_EQ(names_in(work_).size(), 5u) << "the copies left the sources";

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
  EXPECT_EQ(names_in(work_ / "sub"),
            (std::vector<std::string>{"Quarterly Report.txt", "alpha.txt", "gamma.doc", "inner.txt"}));

  // Back on C: (its directory is still \WORK), into SUB, and delete GAMMA.DOC.
  t.send("C-PageUp");
  t.send("Down");
  t.send("C-g");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  for (int i = 0; i < 5; ++i) t.send("Down");
  t.send("C-g");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\SUB\\*.*")) << t.screen();
  ASSERT_TRUE(t.wait_for("GAMMA    DOC")) << t.screen();
  t.send("F9");
  for (int i = 0; i < 6; ++i) t.send("Down");  // the parent, A, C, D, E, ALPHA, then GAMMA
  t.send("C-d");
  ASSERT_TRUE(t.wait_for("Press Return to delete - Esc to abort")) << t.screen();
  EXPECT_NE(line_with(t.screen(), "GAMMA    DOC").find("√"), std::string::npos) << t.screen();
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\SUB\\*.*")) << t.screen();
  EXPECT_TRUE(eventually([&] { return line_with(t.screen(), "GAMMA    DOC").empty(); })) << t.screen();
  EXPECT_EQ(names_in(work_ / "sub"), (std::vector<std::string>{"Quarterly Report.txt", "alpha.txt", "inner.txt"}));
  EXPECT_EQ(read_file(work_ / "sub" / "Quarterly Report.txt"), "long name");
  EXPECT_EQ(read_file(work_ / "gamma.doc"), "012345678901234567890123456789");

  // Only the .TXT files, by the filespec.
  std::ofstream(work_ / "sub" / "notes.doc") << "doc";
  t.send("C-f");
  ASSERT_TRUE(t.wait_for("** Change Filespec **")) << t.screen();
  ASSERT_TRUE(t.type_over(".txt", "*       .TXT")) << t.screen();
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\SUB\\*.TXT")) << t.screen();
  ASSERT_TRUE(t.wait_for("INNER    TXT")) << t.screen();
  EXPECT_TRUE(line_with(t.screen(), "NOTES    DOC").empty()) << t.screen();

  t.send("Escape");
  ASSERT_TRUE(t.wait_for("Confirm Exit")) << t.screen();
  t.send("y");
  EXPECT_TRUE(eventually([&] { return fs::exists(root_ / "status"); })) << t.screen();
  EXPECT_EQ(read_file(root_ / "status"), "0\n");
}

}  // namespace
}  // namespace corvina::test
