// The built program in tmux at 80x25: a user views a file, pages and slides through
// it and leaves; then prints it and the listing to the printer file, whose bytes are
// compared with what a PC printer gets.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/e2e/browser_tmux.h"

namespace corvina::test {
namespace {

// The viewer and the printer as a user meets them: view a file, page and slide, leave;
// print the file and the listing to the printer file, and compare the bytes.
TEST_F(BrowserInTmux, AUserViewsAFileAndPrintsItAndTheListing) {
  std::string story;
  for (int i = 1; i <= 60; ++i) {
    story += "Line " + std::to_string(i) + (i % 10 == 0 ? "\tafter a tab " + std::string(90, 'w') : "") + "\n";
  }
  story += "Caf\xc3\xa9 \xc2\xa3\n";
  std::ofstream(work_ / "story.txt") << story;
  // Every entry dated 15 January 2024, 12:00, so that the printed listing is known.
  std::tm noon{};
  noon.tm_year = 124;
  noon.tm_mday = 15;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&noon), 0}, {std::mktime(&noon), 0}};
  for (const auto& entry : fs::directory_iterator(work_)) {
    ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), times, 0), 0);
  }

  TmuxSession& t = *session_;
  ASSERT_NO_FATAL_FAILURE(start_sorted_by_name());
  t.send("s");
  t.send("s");  // SUB, then STORY.TXT
  ASSERT_TRUE(t.wait_for("0 Marked  0 ")) << t.screen();
  const std::string listing = t.screen();

  // View: the first page, the next, slid right, the last page, the first, and out.
  t.send("C-v");
  ASSERT_TRUE(t.wait_for(" Line 00001 Col 001 \"   STORY.TXT\" Esc ^Esc PgUp PgDn \u25c4--\u25ba Home End ^PgUp ^PgDn"))
      << t.screen();
  const std::string first = t.screen();
  EXPECT_EQ(line_with(first, "Line 10").substr(0, 40), "Line 10 after a tab wwwwwwwwwwwwwwwwwwww") << first;
  EXPECT_EQ(first.find("Esc-Exit"), std::string::npos) << "the viewer has the whole screen";
  t.send("PageDown");
  ASSERT_TRUE(t.wait_for("Line 00024 Col 001")) << t.screen();
  EXPECT_EQ(t.screen().substr(0, 8), "Line 24\n") << t.screen();
  t.send("Right");
  ASSERT_TRUE(t.wait_for("Line 00024 Col 026")) << t.screen();
  t.send("End");
  ASSERT_TRUE(t.wait_for("Line 00024 Col 176")) << t.screen();
  t.send("Home");
  ASSERT_TRUE(t.wait_for("Line 00024 Col 001")) << t.screen();
  t.send("C-PageDown");
  ASSERT_TRUE(t.wait_for("Line 00047 Col 001")) << t.screen();
  EXPECT_NE(t.screen().find("Caf\xc3\xa9 \xc2\xa3"), std::string::npos) << "UTF-8 shown by character\n" << t.screen();
  t.send("C-PageUp");
  ASSERT_TRUE(t.wait_for("Line 00001 Col 001")) << t.screen();
  t.send("Escape");
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  EXPECT_TRUE(eventually([&] { return t.screen() == listing; }, 5s)) << "the screen comes back as it was\n"
                                                                      << t.screen();

  // Print the file: one job appended to the printer file, with the bytes a PC printer
  // gets; the header carries the clock's date and time.
  t.send("C-p");
  const fs::path printer = root_ / "printer.txt";
  ASSERT_TRUE(eventually([&] { return read_file(printer).ends_with("\xc2\xa3\n\r\f"); }, 10s)) << read_file(printer);
  const std::string printed = read_file(printer);
  const std::string head_start = "File: STORY.TXT       Date: ";
  ASSERT_EQ(printed.substr(0, head_start.size()), head_start) << printed;
  const std::string header = printed.substr(0, printed.find("Page: ") + 6);
  EXPECT_TRUE(std::regex_match(header, std::regex("File: STORY\\.TXT {7}Date: [ 1][0-9]/[0-9]{1,2}/[0-9]{4} {4}"
                                                  "Time: [ 1][0-9]:[0-5][0-9] [ap]m {15}Page: ")))
      << header;
  // Lines 1 to 58 fill page 1 (63 printer lines, with the folds of lines 10 to 50),
  // the rest goes on page 2. Lines 10, 20, ... are tab-expanded, then folded at 80.
  const auto story_line = [](int i) {
    const std::string line = "Line " + std::to_string(i);
    if (i % 10 != 0) return line + "\n\r";
    const std::string text = line + " after a tab " + std::string(90, 'w');
    return text.substr(0, 80) + "\r\n" + text.substr(80) + "\r\r\n";
  };
  std::string expected = header + "1\r\n\r\n";
  for (int i = 1; i <= 58; ++i) expected += story_line(i);
  expected += "\f" + header + "2\r\n\r\n" + story_line(59) + story_line(60) + "Caf\xc3\xa9 \xc2\xa3\n\r\f";
  EXPECT_EQ(printed, expected);
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  EXPECT_TRUE(t.wait_for("0 Marked  0 ")) << "the printed file is not marked\n" << t.screen();

  // Print the listing: appended after the file, the rows as the screen shows them.
  t.send("C-l");
  ASSERT_TRUE(eventually([&] { return read_file(printer).size() > printed.size() && read_file(printer).back() == '\f'; },
                         10s));
  const std::string list = read_file(printer).substr(printed.size());
  const std::time_t now = std::time(nullptr);
  const std::tm today = *std::localtime(&now);
  std::string total = std::to_string(60 + story.size());
  for (int at = static_cast<int>(total.size()) - 3; at > 0; at -= 3) total.insert(static_cast<std::size_t>(at), ",");
  char second[128];
  std::snprintf(second, sizeof second, "    Date: %d/%d/%d   Files: 5   Sort Order: Alpha  Total: %-11s\r\n\r\n",
                today.tm_mon + 1, today.tm_mday, today.tm_year + 1900, total.c_str());
  std::string rows;
  for (const char* name : {"SUB ", "ALPHA ", "BETA ", "GAMMA ", "STORY "}) {
    const std::string shown = line_with(listing, std::string("  ") + name);
    ASSERT_FALSE(shown.empty()) << name << "\n" << listing;
    rows += "    " + shown.substr(std::string("\u2551").size(), 46) + "\r\n";
  }
  EXPECT_EQ(list, "    C:\\WORK\\*.*" + std::string(35, ' ') + "             Page 1 of 1 \r\n" + second + rows + "\f");
}

}  // namespace
}  // namespace corvina::test
