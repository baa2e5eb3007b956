// The built program in tmux at 80x25: a user renames a file and a long-named file,
// gives a file a date of this year and makes another read-only and hidden; then the
// host folder is checked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <set>

#include "tests/e2e/browser_tmux.h"
#include "tests/support/local_time.h"
#include "tests/support/xattr_probe.h"

namespace corvina::test {
namespace {

int this_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return local.tm_year + 1900;
}

TEST_F(BrowserInTmux, AUserRenamesDatesAndSetsAttributes) {
  std::ofstream(work_ / "Long Name Notes.txt") << "notes";
  TmuxSession& t = *session_;
  // The files by name: ALPHA, BETA, GAMMA, the long name.
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());

  // ALPHA.TXT becomes OMEGA.TXT: the first five letters typed over.
  for (int i = 0; i < 6; ++i) t.send("Down");
  t.send("C-r");
  ASSERT_TRUE(t.wait_for("** Rename File **")) << t.screen();
  ASSERT_TRUE(t.type_over("omega", "OMEGA   .TXT")) << t.screen();
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  EXPECT_TRUE(t.wait_for("OMEGA    TXT       10")) << t.screen();

  // The long name, shown as an alias, becomes NOTES.TXT.
  for (int i = 0; i < 3; ++i) t.send("Down");
  t.send("C-r");
  ASSERT_TRUE(t.wait_for("** Rename File **")) << t.screen();
  ASSERT_TRUE(t.type_over("notes", "NOTES")) << t.screen();
  t.send("C-End");
  ASSERT_TRUE(t.wait_for("NOTES   .   ")) << t.screen();
  ASSERT_TRUE(t.type_over(".txt", "NOTES   .TXT")) << t.screen();
  t.send("Enter");
  EXPECT_TRUE(t.wait_for("NOTES    TXT        5")) << t.screen();

  // BETA.TXT gets 15 March of this year, 2:30 pm.
  const int year = this_year();
  const std::string yy = std::to_string(year % 100 + 100).substr(1);
  t.send("Up");
  t.send("Up");
  t.send("C-t");
  ASSERT_TRUE(t.wait_for("* Edit Date/Time *")) << t.screen();
  ASSERT_TRUE(t.type_over("0315" + yy, "03/15/" + yy)) << t.screen();
  t.send("Enter");
  ASSERT_TRUE(t.type_over("0230p", "02:30p")) << t.screen();
  t.send("Enter");
  EXPECT_TRUE(t.wait_for(" 3/15/" + yy + "  2:30pm")) << t.screen();

  // GAMMA.DOC becomes read-only and hidden.
  t.send("Down");
  t.send("C-a");
  ASSERT_TRUE(t.wait_for("** Edit Attributes **")) << t.screen();
  t.send("r");
  ASSERT_TRUE(t.wait_for(".R.A")) << t.screen();
  t.send("H");
  ASSERT_TRUE(t.wait_for("HR.A")) << t.screen();
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  const bool hidden_kept = keeps_user_xattrs(work_);

  t.send("Escape");
  ASSERT_TRUE(t.wait_for("Confirm Exit")) << t.screen();
  t.send("y");
  ASSERT_TRUE(eventually([&] { return fs::exists(root_ / "status"); }, 10s, 50ms)) << t.screen();
  EXPECT_EQ(read_file(root_ / "status"), "0\n");

  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(work_)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"beta.txt", "gamma.doc", "notes.txt", "omega.txt", "sub"}));
  EXPECT_EQ(read_file(work_ / "omega.txt"), "0123456789");
  EXPECT_EQ(read_file(work_ / "notes.txt"), "notes");
  struct stat st {};
  ASSERT_EQ(::stat((work_ / "beta.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, local_time(year, 3, 15, 14, 30, 0));
  ASSERT_EQ(::stat((work_ / "gamma.doc").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only: no write bit";
  if (hidden_kept) {
    std::string value(16, '\0');
    const auto n = ::getxattr((work_ / "gamma.doc").c_str(), "user.DOSATTRIB", value.data(), value.size());
    ASSERT_GT(n, 0);
    value.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(value, "0x22") << "hidden and archive";
  }
}

}  // namespace
}  // namespace corvina::test
