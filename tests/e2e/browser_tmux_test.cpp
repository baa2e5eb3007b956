// The built program in tmux at 80x25, used as a person would: move, mark, sort, into
// a directory and back, help with a page turn, two commands, and quitting. Then the
// screen, the files, the exit status and the terminal are checked.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/run_output.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using corvina::test::eventually;
using corvina::test::quoted;
using corvina::test::read_file;
using corvina::test::run_output;

// A tmux server of its own (its own socket), with one 80x25 window.
class TmuxSession {
 public:
  explicit TmuxSession(std::string socket) : socket_(std::move(socket)) {}
  ~TmuxSession() { run_output(tmux("kill-server") + " 2>/dev/null"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string tmux(const std::string& arguments) const {
    return "TERM=xterm-256color tmux -L " + socket_ + " -f /dev/null " + arguments;
  }
  void start(const fs::path& cwd, const std::string& command) const {
    run_output(tmux("new-session -d -s main -x 80 -y 25 -c " + quoted(cwd.string()) + " " +
                    quoted(command)));
  }
  // Keys by tmux name (Down, C-g, F1, Escape).
  void send(const std::string& keys) const { run_output(tmux("send-keys -t main " + keys)); }
  // Text typed one key at a time, each waited for on the screen: the field editor
  // drops keys that arrive while it is still busy with the one before.
  bool type(const std::string& text) const {
    std::string shown;
    for (const char c : text) {
      run_output(tmux("send-keys -t main -l " + quoted(std::string(1, c))));
      shown += c;
      if (!wait_for(shown, 5s)) return false;
    }
    return true;
  }
  std::string screen() const { return run_output(tmux("capture-pane -p -t main")); }
  std::string format(const std::string& format_text) const {
    std::string out = run_output(tmux("display-message -p -t main " + quoted(format_text)));
    while (!out.empty() && (out.back() == '\n')) out.pop_back();
    return out;
  }
  // Waits until the screen shows `text`; false when it did not within the deadline.
  bool wait_for(const std::string& text, std::chrono::milliseconds deadline = 10s) const {
    return eventually([&] { return screen().find(text) != std::string::npos; }, deadline, 50ms);
  }

 private:
  std::string socket_;
};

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
  t.start(work_, command());
  ASSERT_TRUE(t.wait_for("C:\\WORK\\*.*")) << t.screen();
  t.send("F9");
  ASSERT_TRUE(t.wait_for("Sort Order  Alpha")) << t.screen();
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
