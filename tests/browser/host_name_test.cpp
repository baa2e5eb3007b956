// F3: the host's name of the highlighted row, in a box that any key closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/host_name_command.h"
#include "tests/browser/browser_fixture.h"

namespace corvina::test {
namespace {

const std::uint16_t f3 = platform::bios_key("F3");

// Every cell of the screen, character and attribute.
std::string cells(const platform::sim::SimMachine& sim) {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      out += static_cast<char>(sim.ch(row, col));
      out += static_cast<char>(sim.attr(row, col));
    }
  }
  return out;
}

struct HostNameTest : BrowserFixture {
  // The cells at this point of the script, when the browser waits for the next key.
  void snapshot(std::string& into) {
    sim.keys.push_action([this, &into] { into = cells(sim); });
  }
};

// The whole name, 255 bytes, wrapped over the box's rows: a control character as
// its glyph, a byte that is not UTF-8 as ■. Any key closes the box and puts the
// screen back cell for cell.
TEST_F(HostNameTest, F3ShowsTheWholeHostNameUntilAnyKey) {
  std::string name = std::string(120, 'a') + "\x01" + "\xff" + "caf\xc3\xa9 ";
  name += std::string(255 - name.size() - 4, 'z') + ".txt";
  ASSERT_EQ(name.size(), 255u);
  make_files({name.c_str()});
  std::string expected = std::string(120, 'a') + "\x01" "\xfe" "caf\x82 ";
  expected += std::string(255 - 4 - (120 + 1 + 1 + 6), 'z') + ".txt";
  ASSERT_EQ(expected.size(), 254u);

  std::string before, during, after;
  type({key::f9, key::letter('a')});
  snapshot(before);
  type({f3});
  snapshot(during);
  type({key::letter('x')});
  snapshot(after);
  browse_until_waiting();

  EXPECT_EQ(before, after) << sim.screen();
  // The box: 56 columns of name in five rows, then the prompt.
  const auto row_text = [&](int row, int col, int length) {
    std::string text;
    for (int c = col; c < col + length; ++c) text += during[static_cast<std::size_t>(((row - 1) * 80 + c - 1) * 2)];
    return text;
  };
  EXPECT_EQ(row_text(9, 12, 9), "Host name");
  for (int i = 0; i < 5; ++i) {
    const std::string part = expected.substr(static_cast<std::size_t>(i) * 56, 56);
    EXPECT_EQ(row_text(10 + i, 12, static_cast<int>(part.size())), part) << "row " << i;
  }
  EXPECT_NE(row_text(16, 12, 56).find("Press any key to continue"), std::string::npos);
}

TEST_F(HostNameTest, TheBoxRowsAreTheNamesGlyphsCutToTheWidth) {
  EXPECT_EQ(host_name_rows("Quarterly Report.txt", 56), std::vector<std::string>{"Quarterly Report.txt"});
  EXPECT_EQ(host_name_rows("abcdef\n\xe6\x97\xa5", 4), (std::vector<std::string>{"abcd", "ef\n\xfe"}));
  EXPECT_EQ(host_name_rows(std::string(300, 'n'), 56).size(), 5u) << "255 bytes at most";
}

// On a drive or parent row F3 does nothing: no box, and the next key is the
// browser's.
TEST_F(HostNameTest, F3DoesNothingOnDriveAndParentRows) {
  sim.write_file("sub/inner.txt", "x");
  std::string on_drive, after_drive, on_parent, after_parent;
  snapshot(on_drive);  // the bar starts on the first drive row
  type({f3});
  snapshot(after_drive);
  type({key::ctrl_pgdn, key::letter('s'), key::ctrl_g, key::ctrl_pgup});
  snapshot(on_parent);
  std::string bar_on;
  sim.keys.push_action([&] { bar_on = sim.text(bar_row(), list_left, 46); });
  type({f3});
  snapshot(after_parent);
  type({key::down});
  browse_until_waiting();
  EXPECT_EQ(on_drive, after_drive);
  EXPECT_EQ(on_parent, after_parent);
  EXPECT_NE(bar_on.find("PARENT"), std::string::npos) << bar_on;
  EXPECT_NE(cells(sim), after_parent) << "Down moved the bar";
}

}  // namespace
}  // namespace corvina::test
