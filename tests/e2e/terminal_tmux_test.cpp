// The terminal front end as a user meets it: a small driver program puts the main
// screen template on an 80x25 tmux pane and logs the keys it reads; the tests read
// the pane back with its colours, type keys with send-keys, and check the terminal
// after each way the driver can end.
//
// The driver is this test program itself, started inside tmux with
// CORVINA_TERMINAL_DRIVER set, running the disabled test TerminalDriver.DISABLED_Run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/bios/cga_colors.h"
#include "platform/bios/cp437.h"
#include "platform/host/host_machine.h"
#include "platform/sim/temp_folder.h"
#include "common/fatal_exit.h"
#include "tests/support/file_text.h"
#include "tests/support/run_output.h"
#include "ui/layout.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------
// The driver, inside tmux.

constexpr std::uint16_t key_q = 0x1071;  // ends the driver normally
constexpr std::uint16_t key_o = 0x186F;  // writes a line on the ordinary screen
constexpr std::uint16_t key_p = 0x1970;  // changes the screen
constexpr std::uint16_t key_x = 0x2D78;  // ends the driver the way it was told
constexpr std::uint16_t key_c = 0x2E63;  // clears the screen, then writes a line
constexpr std::string_view after_clear_line = "Written after a clear";
constexpr std::string_view ordinary_line = "Written on the ordinary screen";
constexpr std::string_view changed_text = "CHANGED";

[[noreturn]] void end_the_driver(const std::string& way, platform::Machine& m) {
  if (way == "exception") throw std::runtime_error("an error nobody handles");
  if (way == "exit") m.runtime.exit_program(5);
  if (way == "fatal") fatal_exit(fatal_few_markers);
  if (way == "sigint") std::raise(SIGINT);
  if (way == "sigterm") std::raise(SIGTERM);
  if (way == "sighup") std::raise(SIGHUP);
  if (way == "sigsegv") std::raise(SIGSEGV);
  std::abort();
}

int run_driver(const std::string& way, const std::string& log_path) {
  if (!platform::Terminal::check_start()) return 1;
  std::ofstream log(log_path);
  try {
    platform::HostMachine host;
    platform::Machine& m = host.machine;
    std::copy(screen_template.begin(), screen_template.end(), m.video.page(0).begin());
    m.video.set_cursor(255, 255);
    for (;;) {
      const std::uint16_t code = m.keyboard.read_key();
      char line[16];
      std::snprintf(line, sizeof line, "%04X %02X", code, m.keyboard.shift_state());
      log << line << std::endl;
      if (code == key_q) return 0;
      if (code == key_o) m.runtime.write_stdout(std::string(ordinary_line) + "\r\n");
      if (code == key_p) {
        for (std::size_t i = 0; i < changed_text.size(); ++i) {
          m.video.put_cell(0, static_cast<int>(i), {static_cast<std::uint8_t>(changed_text[i]), 0x4F});
        }
      }
      if (code == key_c) {
        for (int r = 0; r < platform::Video::rows; ++r) {
          for (int c = 0; c < platform::Video::columns; ++c) m.video.put_cell(r, c, {' ', 0x07});
        }
        m.runtime.write_stdout(std::string(after_clear_line) + "\r\n");
      }
      if (code == key_x) end_the_driver(way, m);
    }
  } catch (const platform::ProgramExit& e) {
    return e.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "driver: %s\n", e.what());
    return 3;
  }
}

TEST(TerminalDriver, DISABLED_Run) {
  const char* way = std::getenv("CORVINA_TERMINAL_DRIVER");
  const char* log = std::getenv("CORVINA_TERMINAL_LOG");
  if (way == nullptr || log == nullptr) GTEST_SKIP() << "started by the tmux tests only";
  std::exit(run_driver(way, log));
}

// ---------------------------------------------------------------------------------
// The harness, outside.

using test::eventually;
using test::quoted;
using test::read_file;
using test::run_output;

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// One tmux server of its own, with one pane that runs the driver and then keeps a
// record of the terminal after it. Killed with everything in it at the end.
class Pane {
 public:
  struct Options {
    std::string way = "normal";
    int columns = 80;
    int rows = 25;
    std::string environment;  // extra NAME=value words for the driver
  };

  explicit Pane(const Options& options) {
    const fs::path conf = dir_ / "tmux.conf";
    std::ofstream(conf) << "set -g status off\n"
                           "set -g default-terminal tmux-256color\n"
                           "set -g remain-on-exit on\n";
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const fs::path script = dir_ / "run.sh";
    std::ofstream(script) << "cd " << quoted(dir_.string()) << "\n"
                          << "stty -g > stty.before\n"
                          << "echo BEFORE-THE-DRIVER\n"
                          << "env CORVINA_TERMINAL_DRIVER=" << options.way
                          << " CORVINA_TERMINAL_LOG=keys.log " << options.environment << " "
                          << quoted(exe)
                          << " --gtest_brief=1 --gtest_also_run_disabled_tests"
                             " --gtest_filter=TerminalDriver.DISABLED_Run\n"
                          << "status=$?\n"
                          << "stty -g > stty.after\n"
                          << "echo $status > status\n"
                          << "exec sleep 600\n";
    tmux("-f " + quoted(conf.string()) + " new-session -d -s t -x " + std::to_string(options.columns) +
         " -y " + std::to_string(options.rows) + " " + quoted("sh " + quoted(script.string())));
  }

  ~Pane() {
    tmux("kill-server");
  }

  std::string tmux(const std::string& args) const {
    return run_output("SHELL=/bin/sh tmux -S " + quoted(socket_) + " " + args + " 2>&1");
  }
  // The pane's text; with `escapes` its colours and attributes as SGR sequences,
  // else with wrapped lines joined.
  std::string screen(bool escapes = false) const {
    return tmux(std::string("capture-pane -p -N -t t") + (escapes ? " -e" : " -J"));
  }
  std::string display(const std::string& format) const {
    std::string out = tmux("display -p -t t " + quoted(format));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void send(const std::string& key) const { tmux("send-keys -t t " + key); }

  std::vector<std::string> keys_read() const {
    std::vector<std::string> lines;
    std::istringstream in(read_file(dir_ / "keys.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Sends a key and waits until the driver has read it; its code and shift state.
  std::string press(const std::string& key) const {
    const std::size_t before = keys_read().size();
    send(key);
    if (!eventually([&] { return keys_read().size() > before; }, 5s)) return "nothing read";
    return keys_read().back();
  }

  bool wait_for_text(std::string_view text) const {
    return eventually([&] { return screen().find(text) != std::string::npos; });
  }
  bool ended() const { return fs::exists(dir_ / "status") && !read_file(dir_ / "status").empty(); }
  int status() const { return std::atoi(read_file(dir_ / "status").c_str()); }
  bool modes_restored() const { return read_file(dir_ / "stty.before") == read_file(dir_ / "stty.after"); }

 private:
  // The socket and the files of the pane, in a folder that goes with the server
  // (tmux leaves its socket behind); its window runs /bin/sh whatever the account's shell.
  platform::sim::TempFolder folder_{"corvina-terminal"};
  std::string socket_ = (folder_.path() / "tmux.socket").string();
  fs::path dir_ = folder_.path();
};

// The template row as the screen shows it, without its trailing blanks (which
// tmux does not give back where the row was erased to its end rather than written).
std::string template_row_text(int row) {
  std::string text;
  for (int c = 0; c < 80; ++c) {
    platform::append_utf8(text, platform::cp437_to_unicode(screen_template[static_cast<std::size_t>((row * 80 + c) * 2)]));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// ---------------------------------------------------------------------------------
// Reading capture-pane -e back into cells.

struct PaneCell {
  char32_t ch = U' ';
  int fg = -1;  // -1: the terminal's default
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
};

void apply_sgr(const std::vector<int>& params, PaneCell& pen) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0) {
      pen = PaneCell{};
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 4) {
      pen.underline = true;
    } else if (p == 5) {
      pen.blink = true;
    } else if (p == 7) {
      pen.reverse = true;
    } else if (p == 22) {
      pen.bold = false;
    } else if (p == 24) {
      pen.underline = false;
    } else if (p == 25) {
      pen.blink = false;
    } else if (p == 27) {
      pen.reverse = false;
    } else if (p >= 30 && p <= 37) {
      pen.fg = p - 30;
    } else if (p == 39) {
      pen.fg = -1;
    } else if (p >= 40 && p <= 47) {
      pen.bg = p - 40;
    } else if (p == 49) {
      pen.bg = -1;
    } else if (p >= 90 && p <= 97) {
      pen.fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      pen.bg = p - 100 + 8;
    } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      (p == 38 ? pen.fg : pen.bg) = params[i + 2];
      i += 2;
    } else if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
      (p == 38 ? pen.fg : pen.bg) = (params[i + 2] << 16) | (params[i + 3] << 8) | params[i + 4];
      i += 4;
    }
  }
}

std::vector<std::vector<PaneCell>> parse_pane(const std::string& text) {
  std::vector<std::vector<PaneCell>> rows(1);
  PaneCell pen;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t j = i + 2;
      std::vector<int> params(1, 0);
      while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == ';' || text[j] == ':')) {
        if (text[j] == ';' || text[j] == ':') {
          params.push_back(0);
        } else {
          params.back() = params.back() * 10 + (text[j] - '0');
        }
        ++j;
      }
      if (j < text.size() && text[j] == 'm') apply_sgr(params, pen);
      i = j + 1;
    } else {
      std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
      for (std::size_t k = 1; k < n && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
      PaneCell cell = pen;
      cell.ch = cp;
      rows.back().push_back(cell);
      i += n;
    }
  }
  return rows;
}

// What a cell of the template must look like on the pane.
PaneCell expected_cell(std::uint8_t ch, std::uint8_t attr, platform::ColorModel model) {
  const platform::CellLook look = platform::look_of(attr, model);
  PaneCell cell;
  cell.ch = look.invisible ? U' ' : platform::cp437_to_unicode(ch);
  cell.fg = look.fg;
  cell.bg = look.bg;
  cell.bold = look.bold;
  cell.underline = look.underline;
  cell.blink = look.blink;
  cell.reverse = look.reverse;
  return cell;
}

// Whether a pane cell shows what the template cell should. Bold and blink make no
// difference on a blank, and curses may clear blanks without them.
bool looks_the_same(const PaneCell& got, const PaneCell& want) {
  if (got.ch != want.ch || got.bg != want.bg || got.reverse != want.reverse || got.underline != want.underline) {
    return false;
  }
  const bool blank = want.ch == U' ';
  if (blank && !want.underline && !want.reverse) return true;  // no foreground shows
  return got.fg == want.fg && (blank || (got.bold == want.bold && got.blink == want.blink));
}

// Every cell of the template, character and look, or the first few that differ.
// tmux leaves out the blank default cells at the end of a row.
void expect_template_on(const Pane& pane, platform::ColorModel model) {
  auto rows = parse_pane(pane.screen(true));
  rows.resize(25);
  int wrong = 0;
  for (int r = 0; r < 25 && wrong < 5; ++r) {
    auto& row = rows[static_cast<std::size_t>(r)];
    row.resize(80);
    for (int c = 0; c < 80 && wrong < 5; ++c) {
      const std::size_t at = static_cast<std::size_t>((r * 80 + c) * 2);
      const PaneCell want = expected_cell(screen_template[at], screen_template[at + 1], model);
      const PaneCell got = row[static_cast<std::size_t>(c)];
      if (!looks_the_same(got, want)) {
        ++wrong;
        ADD_FAILURE() << "row " << r + 1 << " column " << c + 1 << ": got U+" << std::hex << int(got.ch)
                      << " fg " << std::dec << got.fg << " bg " << got.bg << " bold " << got.bold << " reverse "
                      << got.reverse << "; want U+" << std::hex << int(want.ch) << " fg " << std::dec << want.fg
                      << " bg " << want.bg << " bold " << want.bold << " reverse " << want.reverse;
      }
    }
  }
}

// After the driver: the terminal as it was before, the shell's screen back. A
// program that cleared its screen before writing its last lines leaves those on a
// cleared ordinary screen instead.
void expect_terminal_restored(const Pane& pane, const char* last_lines = nullptr) {
  EXPECT_TRUE(pane.modes_restored()) << "stty settings differ after the driver";
  EXPECT_EQ(pane.display("#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}"), "0 1 0 0");
  const std::string screen = pane.screen();
  if (last_lines == nullptr) {
    EXPECT_NE(screen.find("BEFORE-THE-DRIVER"), std::string::npos) << screen;
  } else {
    EXPECT_NE(screen.find(last_lines), std::string::npos) << screen;
    EXPECT_EQ(screen.find("BEFORE-THE-DRIVER"), std::string::npos) << screen;
  }
  EXPECT_EQ(screen.find(template_row_text(2)), std::string::npos) << screen;
}

class TerminalTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(TerminalTmux, ShowsTheTemplateInColourAndEndsCleanly) {
  Pane pane({});
  ASSERT_TRUE(pane.wait_for_text(template_row_text(2))) << pane.screen();
  EXPECT_EQ(pane.display("#{alternate_on} #{cursor_flag}"), "1 0");
  // tmux-256color cannot redefine colours: the 16 ANSI colours, in CGA's order.
  expect_template_on(pane, platform::ColorModel::ansi16);
  pane.send("q");
  ASSERT_TRUE(eventually([&] { return pane.ended(); })) << pane.screen();
  EXPECT_EQ(pane.status(), 0);
  expect_terminal_restored(pane);
}

TEST_F(TerminalTmux, NoColorGivesTheMonochromeScreen) {
  Pane pane({.environment = "NO_COLOR=1"});
  ASSERT_TRUE(pane.wait_for_text(template_row_text(2))) << pane.screen();
  expect_template_on(pane, platform::ColorModel::monochrome);
  pane.send("q");
  ASSERT_TRUE(eventually([&] { return pane.ended(); }));
  expect_terminal_restored(pane);
}

// Every key of the program's tables, as tmux sends it, reaches the program with its
// BIOS code and shift state; so do the alternatives of the keys tmux cannot send.
TEST_F(TerminalTmux, KeysArriveAsBiosCodes) {
  Pane pane({});
  ASSERT_TRUE(pane.wait_for_text(template_row_text(2)));
  struct Case {
    const char* key;  // in send-keys' words
    const char* read;
  };
  const Case cases[] = {
      {"Down", "5000 00"},    {"Up", "4800 00"},      {"PPage", "4900 00"},   {"NPage", "5100 00"},
      {"C-PPage", "8400 04"}, {"C-NPage", "7600 04"}, {"Home", "4700 00"},    {"End", "4F00 00"},
      {"Left", "4B00 00"},    {"Right", "4D00 00"},   {"DC", "5300 00"},      {"IC", "5200 00"},
      {"C-Home", "7700 04"},  {"C-End", "7500 04"},   {"F1", "3B00 00"},      {"F2", "3C00 00"},
      {"F4", "3E00 00"},      {"F5", "3F00 00"},      {"F8", "4200 00"},      {"F10", "4400 00"},
      {"Escape", "011B 00"},  {"Enter", "1C0D 00"},   {"BSpace", "0E08 00"},  {"Tab", "0F09 00"},
      {"M-m", "3200 08"},     {"M-u", "1600 08"},     {"M-d", "2000 08"},     {"M-r", "1300 08"},
      {"C-M-r", "1300 0C"},   {"C-a", "1E01 04"},     {"C-c", "2E03 04"},     {"C-d", "2004 04"},
      {"C-e", "1205 04"},     {"C-f", "2106 04"},     {"C-g", "2207 04"},     {"C-l", "260C 04"},
      {"C-o", "180F 04"},     {"C-p", "1910 04"},     {"C-q", "1011 04"},     {"C-r", "1312 04"},
      {"C-s", "1F13 04"},     {"C-t", "1414 04"},     {"C-u", "1615 04"},     {"C-v", "2F16 04"},
      {"C-z", "2C1A 04"},     {"a", "1E61 00"},       {"A", "1E41 02"},       {"y", "1579 00"},
      // tmux cannot tell Ctrl+M from Enter, nor send Ctrl+Esc without extended keys
      {"C-m", "1C0D 00"},     {"S-F11", "320D 04"},   {"M-M", "320D 04"},     {"S-F12", "011B 04"},
      {"M-R", "1300 0C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pane.press(c.key), c.read) << c.key;
  }
  pane.send("q");
  ASSERT_TRUE(eventually([&] { return pane.ended(); }));
  expect_terminal_restored(pane);
}

// Standard output goes to the ordinary screen; a key read after it is read there,
// and the program's screen comes back once it changes.
TEST_F(TerminalTmux, OutputIsWrittenOnTheOrdinaryScreen) {
  Pane pane({});
  ASSERT_TRUE(pane.wait_for_text(template_row_text(2)));
  pane.send("o");
  ASSERT_TRUE(pane.wait_for_text(ordinary_line)) << pane.screen();
  EXPECT_EQ(pane.display("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_NE(pane.screen().find("BEFORE-THE-DRIVER"), std::string::npos);
  EXPECT_EQ(pane.press("Down"), "5000 00");  // read on the ordinary screen
  EXPECT_EQ(pane.display("#{alternate_on}"), "0");
  EXPECT_EQ(pane.press("p"), "1970 00");      // the screen changes: shown again
  ASSERT_TRUE(pane.wait_for_text(changed_text)) << pane.screen();
  EXPECT_EQ(pane.display("#{alternate_on}"), "1");
  EXPECT_EQ(pane.screen().find(ordinary_line), std::string::npos);
  pane.send("q");
  ASSERT_TRUE(eventually([&] { return pane.ended(); }));
  expect_terminal_restored(pane);
  EXPECT_NE(pane.screen().find(ordinary_line), std::string::npos);
}

TEST_F(TerminalTmux, OutputAfterTheProgramClearedItsScreenStartsOnAClearedScreen) {
  Pane pane({});
  ASSERT_TRUE(pane.wait_for_text(template_row_text(2)));
  pane.send("o");
  ASSERT_TRUE(pane.wait_for_text(ordinary_line)) << pane.screen();
  pane.send("p");
  ASSERT_TRUE(pane.wait_for_text(changed_text)) << pane.screen();
  pane.send("c");
  ASSERT_TRUE(pane.wait_for_text(after_clear_line)) << pane.screen();
  const std::string screen = pane.screen();
  EXPECT_EQ(screen.rfind(after_clear_line, 0), 0u) << screen;  // on the first row
  EXPECT_EQ(screen.find(ordinary_line), std::string::npos) << screen;
  EXPECT_EQ(screen.find("BEFORE-THE-DRIVER"), std::string::npos) << screen;
  pane.send("q");
  ASSERT_TRUE(eventually([&] { return pane.ended(); }));
}

TEST_F(TerminalTmux, EveryWayOutPutsTheTerminalBack) {
  struct Way {
    const char* name;
    int status;
  };
  const Way ways[] = {
      {"exception", 3},        {"exit", 5},           {"fatal", 0},          {"sigint", 128 + SIGINT},
      {"sigterm", 128 + SIGTERM}, {"sighup", 128 + SIGHUP}, {"sigsegv", 128 + SIGSEGV}, {"abort", 128 + SIGABRT},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Pane::Options options;
    options.way = way.name;
    Pane pane(options);
    ASSERT_TRUE(pane.wait_for_text(template_row_text(2)));
    pane.send("x");
    if (std::string(way.name) == "fatal") {  // its line is read on the ordinary screen, then a key
      ASSERT_TRUE(eventually([&] { return pane.display("#{alternate_on}") == "0"; })) << pane.screen();
      pane.send("Space");
    }
    ASSERT_TRUE(eventually([&] { return pane.ended(); })) << pane.screen();
    EXPECT_EQ(pane.status(), way.status);
    const bool fatal = std::string(way.name) == "fatal";
    expect_terminal_restored(pane, fatal ? "Not enough screen symbols" : nullptr);
  }
}

// The message says how to get the size, tmux's status line included.
TEST_F(TerminalTmux, ASmallTerminalIsRefusedBeforeAnythingIsDrawn) {
  for (const auto& [columns, rows] : {std::pair{79, 25}, std::pair{80, 24}}) {
    Pane::Options options;
    options.columns = columns;
    options.rows = rows;
    Pane pane(options);
    ASSERT_TRUE(eventually([&] { return pane.ended(); })) << pane.screen();
    EXPECT_EQ(pane.status(), 1);
    const std::string screen = pane.screen();
    const std::string said = "corvina: the terminal has " + std::to_string(columns) + " columns and " +
                             std::to_string(rows) +
                             " rows; it needs at least 80 columns and 25 rows: make the window larger, or, where "
                             "tmux's status line takes a row, `tmux set status off`";
    EXPECT_NE(screen.find(said), std::string::npos) << screen;
    EXPECT_TRUE(pane.keys_read().empty());
    expect_terminal_restored(pane);
  }
}

// In a larger window the cells around the screen are the screen's black; a window
// made too small shows one line with the size needed instead of a clipped screen,
// and the whole screen comes back when the window is large enough again.
TEST_F(TerminalTmux, OtherWindowSizes) {
  Pane::Options options;
  options.columns = 100;
  options.rows = 30;
  Pane pane(options);
  ASSERT_TRUE(pane.wait_for_text(template_row_text(2))) << pane.screen();
  expect_template_on(pane, platform::ColorModel::ansi16);
  const int black = platform::look_of(0x00, platform::ColorModel::ansi16).bg;
  auto rows = parse_pane(pane.screen(true));
  rows.resize(30);
  int wrong = 0;
  for (int r = 0; r < 30; ++r) {
    auto& row = rows[static_cast<std::size_t>(r)];
    row.resize(100);
    for (int c = 0; c < 100; ++c) {
      if (r < 25 && c < 80) continue;
      const PaneCell& cell = row[static_cast<std::size_t>(c)];
      if ((cell.bg != black || cell.ch != U' ') && ++wrong <= 3) {
        ADD_FAILURE() << "row " << r + 1 << " column " << c + 1 << ": bg " << cell.bg << ", want " << black;
      }
    }
  }

  pane.tmux("resize-window -t t -x 70 -y 20");
  ASSERT_TRUE(pane.wait_for_text("Corvina needs a window of 80x25; this one is 70x20")) << pane.screen();
  EXPECT_EQ(pane.screen().find(template_row_text(2).substr(0, 20)), std::string::npos) << pane.screen();
  pane.tmux("resize-window -t t -x 80 -y 24");
  ASSERT_TRUE(pane.wait_for_text("this one is 80x24")) << pane.screen();
  pane.tmux("resize-window -t t -x 80 -y 25");
  ASSERT_TRUE(pane.wait_for_text(template_row_text(2))) << pane.screen();
  EXPECT_EQ(pane.screen().find("Corvina needs"), std::string::npos) << pane.screen();
  expect_template_on(pane, platform::ColorModel::ansi16);
  pane.send("q");
  ASSERT_TRUE(eventually([&] { return pane.ended(); })) << pane.screen();
  EXPECT_EQ(pane.status(), 0);
}

}  // namespace
}  // namespace corvina
