// The built program in tmux at 80x25, typed at as tmux, an input method or a fast
// typist over a slow link types: several keys in one write. Every key that arrives
// while a typed line is open is typed; keys that arrive with the key that opens a
// question never answer it. And the command line: Unicode as typed, and the keys
// that type in the host names of the listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/e2e/browser_tmux.h"

namespace corvina::test {
namespace {

std::set<std::string> name_set_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class TypingInTmux : public BrowserInTmux {
 protected:
  // Waits for `shown`, then for the program to wait for a key, and sends the text in
  // one write.
  void send_at_once(const std::string& shown, const std::string& text) {
    TmuxSession& t = *session_;
    ASSERT_TRUE(t.wait_for(shown)) << t.screen();
    ASSERT_TRUE(t.waits_for_key("corvina")) << t.screen();
    t.send("-l " + quoted(text));
  }
  // The bar onto row `row` of the listing sorted by name (0 the parent, 6 ALPHA.TXT).
  void bar_to(int row) {
    for (int i = 0; i < row; ++i) session_->send("Down");
  }
  void command_done() {
    TmuxSession& t = *session_;
    t.send("Enter");
    ASSERT_TRUE(t.wait_for("Press Any Key to Continue")) << t.screen();
  }
  void back_to_browser() {
    TmuxSession& t = *session_;
    t.send("Space");
    ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  }
};

TEST_F(TypingInTmux, ATargetSentInOneWriteIsTypedWhole) {
  fs::create_directories(root_ / "d" / "sub");
  TmuxSession& t = *session_;
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
  bar_to(6);
  t.send("C-c");
  ASSERT_NO_FATAL_FAILURE(send_at_once("Enter target", "D:\\SUB"));
  ASSERT_TRUE(t.wait_for("D:\\SUB")) << t.screen();
  t.send("Enter");
  EXPECT_TRUE(eventually([&] { return fs::exists(root_ / "d" / "sub" / "alpha.txt"); })) << t.screen();
  EXPECT_EQ(read_file(root_ / "d" / "sub" / "alpha.txt"), "0123456789");
}

// Ctrl+D and Enter in one write: Enter was typed before the prompt it would answer,
// so the file stays.
TEST_F(TypingInTmux, CtrlDAndEnterInOneWriteDeleteNothing) {
  TmuxSession& t = *session_;
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
  bar_to(7);
  ASSERT_TRUE(t.waits_for_key("corvina")) << t.screen();
  t.send("C-d Enter");
  ASSERT_TRUE(t.wait_for("Press Return to delete - Esc to abort")) << t.screen();
  ASSERT_TRUE(t.waits_for_key("corvina")) << t.screen();
  EXPECT_TRUE(fs::exists(work_ / "beta.txt"));
  t.send("Escape");
  ASSERT_TRUE(eventually([&] { return t.screen().find("Press Return to delete") == std::string::npos; }))
      << t.screen();
  EXPECT_TRUE(fs::exists(work_ / "beta.txt"));
}

// Forty characters in one write reach every kind of typed line whole, each line
// keeping its own character rules: the name fields refuse what DOS refuses and fill
// their last cell with whatever comes after.
TEST_F(TypingInTmux, AFortyCharacterLineInOneWriteArrivesWhole) {
  const std::string forty = "abcdefghij-klmnopqrs.tuv/wxyz[0123]45678";
  const std::string target = "d:\\aaaaaaaa\\bbbbbbbb\\cccccccc\\ddddddd.ee";
  const std::string command = "printf %s 0123456789abcdefghij > out.txt";
  ASSERT_EQ(forty.size(), 40u);
  ASSERT_EQ(target.size(), 40u);
  ASSERT_EQ(command.size(), 40u);
  const fs::path deep = root_ / "d" / "aaaaaaaa" / "bbbbbbbb" / "cccccccc" / "ddddddd.ee";
  fs::create_directories(deep);
  TmuxSession& t = *session_;
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());

  // The rename of GAMMA.DOC.
  bar_to(8);
  t.send("C-r");
  ASSERT_NO_FATAL_FAILURE(send_at_once("GAMMA   .DOC", forty));
  ASSERT_TRUE(t.wait_for("ABCDEFGH.IJ8")) << t.screen();
  t.send("Enter");
  EXPECT_TRUE(eventually([&] { return fs::exists(work_ / "abcdefgh.ij8"); })) << t.screen();
  EXPECT_FALSE(fs::exists(work_ / "gamma.doc"));

  // The copy target, for ALPHA.TXT.
  t.send("C-PageUp");
  bar_to(6);
  t.send("C-c");
  ASSERT_NO_FATAL_FAILURE(send_at_once("Enter target", target));
  t.send("Enter");
  EXPECT_TRUE(eventually([&] { return fs::exists(deep / "alpha.txt"); })) << t.screen();

  // The filespec.
  t.send("C-f");
  ASSERT_NO_FATAL_FAILURE(send_at_once("** Change Filespec **", forty));
  t.send("Enter");
  EXPECT_TRUE(t.wait_for("C:\\WORK\\ABCDEFGH.IJ8")) << t.screen();
  EXPECT_TRUE(t.wait_for("ABCDEFGH IJ8")) << t.screen();

  // The command line.
  t.send("C-e");
  ASSERT_NO_FATAL_FAILURE(send_at_once("Enter DOS Command", command));
  ASSERT_NO_FATAL_FAILURE(command_done());
  EXPECT_EQ(read_file(work_ / "out.txt"), "0123456789abcdefghij");
}

// The command line runs what was typed, UTF-8 and all.
TEST_F(TypingInTmux, TheCommandLineTakesUnicode) {
  TmuxSession& t = *session_;
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
  const std::set<std::string> before = name_set_in(work_);
  t.send("C-e");
  ASSERT_NO_FATAL_FAILURE(send_at_once("Enter DOS Command", "touch caf\xC3\xA9.txt \xE6\x97\xA5.txt"));
  ASSERT_TRUE(t.wait_for("touch caf\xC3\xA9.txt \xE2\x96\xA0.txt")) << t.screen();  // 日 shows as ■
  ASSERT_NO_FATAL_FAILURE(command_done());
  std::set<std::string> made;
  for (const std::string& name : name_set_in(work_)) {
    if (before.count(name) == 0) made.insert(name);
  }
  EXPECT_EQ(made, (std::set<std::string>{"caf\xC3\xA9.txt", "\xE6\x97\xA5.txt"}));
}

// F3 types in the highlighted row's host name, F4 the marked rows' names, quoted.
TEST_F(TypingInTmux, TheNameKeysTypeInHostNames) {
  std::ofstream(work_ / "Quarterly Report.txt") << "the quarter in figures";
  std::ofstream(work_ / "it's here.txt") << "here";
  TmuxSession& t = *session_;
  // The parent, A, C, D, E, SUB, ALPHA, BETA, GAMMA, IT'S~..., QUAR~...
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
  bar_to(10);
  t.send("C-e");
  ASSERT_NO_FATAL_FAILURE(send_at_once("Enter DOS Command", "cat "));
  t.send("F3");
  ASSERT_TRUE(t.wait_for("cat 'Quarterly Report.txt'")) << t.screen();
  ASSERT_NO_FATAL_FAILURE(command_done());
  EXPECT_TRUE(t.wait_for("the quarter in figures")) << t.screen();
  ASSERT_NO_FATAL_FAILURE(back_to_browser());

  t.send("F9");
  ASSERT_TRUE(t.wait_for("Sort Order  Alpha")) << t.screen();
  bar_to(6);
  t.send("S-F11");  // ALPHA.TXT, and on to BETA.TXT
  ASSERT_TRUE(t.wait_for("1 Marked")) << t.screen();
  t.send("S-F11");
  ASSERT_TRUE(t.wait_for("2 Marked")) << t.screen();
  t.send("Down");
  t.send("S-F11");
  ASSERT_TRUE(t.wait_for("3 Marked")) << t.screen();
  t.send("C-e");
  ASSERT_NO_FATAL_FAILURE(send_at_once("Enter DOS Command", "ls -l "));
  t.send("F4");
  ASSERT_TRUE(t.wait_for("'beta.txt' 'it'\\''s here.txt'")) << t.screen();  // the line scrolled
  ASSERT_NO_FATAL_FAILURE(command_done());
  const std::string screen = t.screen();
  EXPECT_NE(line_with(screen, "alpha.txt"), "") << screen;
  EXPECT_NE(line_with(screen, "beta.txt"), "") << screen;
  EXPECT_NE(line_with(screen, "it's here.txt"), "") << screen;
  EXPECT_EQ(line_with(screen, "gamma.doc"), "") << screen;
  EXPECT_EQ(line_with(screen, "Quarterly"), "") << screen;
  EXPECT_EQ(line_with(screen, "No such file"), "") << screen;
}

}  // namespace
}  // namespace corvina::test
